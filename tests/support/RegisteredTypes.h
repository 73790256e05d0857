#pragma once

#include <thrum/processors/ProcessorRegistry.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace ferrox::test
{
/** The store name of every registered processor type, for tests that run once per type. */
inline std::vector<std::string> registeredNames()
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : getProcessorRegistry())
        names.push_back (name.toStdString());
    return names;
}

/** A type's store name as the name of its test: characters other than letters and digits become '_'. */
inline std::string registeredTypeTestName (const ::testing::TestParamInfo<std::string>& info)
{
    auto name = info.param;
    for (auto& c : name)
        if (! std::isalnum ((unsigned char) c))
            c = '_';
    return name;
}
} // namespace ferrox::test
