#pragma once

#include "components/Dispatch.h"

#include <exception>

// Installs a failure handler that hands every failure of type E that reaches
// it to `record`, so a test can see what its handlers raised.
template<typename E, typename Record>
void RecordFailures(Record record)
{
    SetFailureHandler([record](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const E& e) {
            record(e);
        }
    });
}
