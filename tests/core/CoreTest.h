#pragma once

// The fixture of the core's tests: a fresh fake window system, the component
// classes registered, and every failure that reaches the dispatch recorded.

#include "FakeBackend.h"
#include "components/ComponentRegistry.h"
#include "components/Dispatch.h"
#include "components/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fakes().Reset();
        Fakes().formResources["TForm1"] = Unit1Description;
        RegisterComponents(ComponentClasses());
        SetFailureHandler([this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Exception& e) {
                failures.push_back(std::string(e.ClassName()) + ": " + e.Message());
            } catch (...) {
                failures.push_back("unknown");
            }
        });
    }

    void TearDown() override { SetFailureHandler(nullptr); }

    // "<class>: <message>" of every failure that reached the dispatch.
    std::vector<std::string> failures;
};
