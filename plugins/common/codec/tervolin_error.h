#pragma once
// The exception every failed codec-library call becomes.

#include <cstdint>
#include <stdexcept>
#include <string>

class TervolinError : public std::runtime_error {
public:
    // Message: "Tervolin error (<code, signed>): <result name>: <context>",
    // for example
    //   Tervolin error (-5): INVALID_FORMAT: compressQuery({64,48,I420(10)}, ...)
    TervolinError(const std::string& context, std::int32_t code);

    // The TervolinResult of the failed call.
    std::int32_t code;
};
