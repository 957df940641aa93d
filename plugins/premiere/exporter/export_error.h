#pragma once
// The failures an export reports to the host: each carries the host export
// result it ends the export with.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/exporter_records.h"

namespace premiere {
namespace Exporter {

class ExportError : public std::runtime_error {
public:
    ExportError(std::int32_t code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    std::int32_t code() const { return code_; }

private:
    std::int32_t code_;
};

// A failure the user is told about: the host shows `what()` under `title`.
class ExportError_ErrLastErrorSet : public ExportError {
public:
    ExportError_ErrLastErrorSet(const std::string& message, std::string title)
        : ExportError(exportReturn_ErrLastErrorSet, message), title_(std::move(title)) {}
    const std::string& title() const { return title_; }

private:
    std::string title_;
};

}  // namespace Exporter
}  // namespace premiere
