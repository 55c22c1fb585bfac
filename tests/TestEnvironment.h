#pragma once
// What CTest hands a test through its environment (tests/CMakeLists.txt sets it): the folder of
// the built programs and the shared fixtures. A test binary started by hand without them says
// which variable it needs and how to get it, instead of failing further on (a "pellux did not
// come up" that hides the cause).
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orvanta::test {

// The value of `variable`; without it the test at hand ends here, naming the variable and what
// it holds. `holds` says what it is ("the folder of orvanta, pellux and tessello").
inline std::string RequiredEnvironment(const char* variable, const char* holds) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
    // Thrown, not asserted: the helper returns a value, and GoogleTest ends the test at hand on
    // an exception with this text.
    throw std::runtime_error(std::string(variable) + " is not set: it names " + holds +
                             ". CTest sets it (cd build && ctest -R <test>); started by hand, "
                             "set it first, e.g. " +
                             variable + "=build/" +
                             (std::string(variable) == "ORVANTA_BIN_DIR" ? "bin" : "fixtures"));
}

// build/bin: orvanta and its companions.
inline std::string BinDir() {
    return RequiredEnvironment("ORVANTA_BIN_DIR", "the folder of orvanta, pellux and tessello");
}
// build/fixtures: the media the fixture makers write once per test run.
inline std::string FixtureDir() {
    return RequiredEnvironment("ORVANTA_FIXTURE_DIR",
                               "the folder of the shared test media (ctest -R fixtures makes it)");
}
inline std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

}  // namespace orvanta::test
