/*
 * Rethrows a captured failure so that the catch clauses can sort it by type into a report's
 * fields.
 */
#include "app/FailureInfo.h"

#include "components/Exception.h"

#include <new>
#include <stdexcept>

FailureInfo DescribeFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return { e.ClassName(), e.Message(), e.RaisedAt() };
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its clause has to come first.
        return { "EOutOfMemory", "Out of memory", nullptr };
    } catch (const std::exception& e) {
        return { "Exception", e.what(), nullptr };
    } catch (...) {
        return { "Exception", "Unknown failure", nullptr };
    }
}
