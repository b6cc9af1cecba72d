#include "components/Exception.h"

// Kept out of line so that its return address lies in the function that calls it.
[[gnu::noinline]] const void* CurrentCodeAddress()
{
    return __builtin_extract_return_addr(__builtin_return_address(0));
}

Exception::Exception(std::string message, const void* raisedAt)
    : m_message(std::move(message))
    , m_raisedAt(raisedAt)
{
}
