#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "classes/Generic/GenericException.h"

namespace PelvaneTest {

// Runs call, which must throw exactly the class E (not a subclass) with that description. Returns a copy of
// the exception's base part for checks of subsystem, error number, severity and action.
template <typename E>
Generic::GenericException expectThrown(const std::function<void()>& call, const std::string& description) {
  try {
    call();
  } catch (const E& e) {
    EXPECT_EQ(std::string(typeid(E).name()), std::string(typeid(e).name()));
    EXPECT_EQ(description, e.getDescription());
    return e;
  }
  ADD_FAILURE() << "no exception; expected: " << description;
  return Generic::GenericException();
}

// Runs call, which must fail the assertion with that text (severity FATAL).
inline void expectAssertion(const std::string& expected, const std::function<void()>& call) {
  EXPECT_EQ(Generic::SEVERITY_FATAL, expectThrown<Generic::AssertException>(call, expected).getSeverity());
}

}  // namespace PelvaneTest
