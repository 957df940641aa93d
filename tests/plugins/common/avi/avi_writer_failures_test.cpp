// Every write and every position write of a small two-stream file with a
// segment switch fails in turn: the error comes from the call that made the
// failing transfer, and nothing leaks (ASan).

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "avi/avi_writer.h"
#include "fileio/file_errors.h"
#include "plugins/common/avi/avi_test_support.h"
#include "plugins/common/support/avi_writer_test_seam.h"
#include "plugins/common/support/file_doubles.h"

namespace {

using plugin_test::Fault;
using plugin_test::FaultFile;
using plugin_test::FaultOp;
using plugin_test::MemoryFile;

constexpr int kFinalizeStep = 9;

// Steps: 0 writeHeader, 1..8 chunks (the switch comes inside them), 9
// finalize. Returns the step that threw (-1 for none) with its message; the
// transfer counts after each step go to `callsAfter` when given.
struct Outcome {
    int step = -1;
    std::string message;
};

Outcome runSample(FaultFile& file, FaultOp counted, std::vector<std::uint64_t>* callsAfter) {
    AviWriter writer(file);
    AviWriterTestSeam::setLimits(writer, 8000, 1500, 1000);
    avi_test::describeStreams(writer, avi_test::Audio::pcm16);
    const std::vector<std::uint8_t> payload(300, 3);
    std::vector<std::function<void()>> steps = {[&] { writer.writeHeader(); }};
    for (int i = 0; i < 8; ++i) {
        steps.push_back([&, i] {
            writer.writeChunk(i % 2, payload.data(), i % 2 ? 32 : 201 + i, i % 2 ? 8 : 1, i == 0);
        });
    }
    steps.push_back([&] { writer.finalize(); });
    for (int step = 0; step < static_cast<int>(steps.size()); ++step) {
        try {
            steps[step]();
        } catch (const std::exception& error) {
            return {step, error.what()};
        }
        if (callsAfter) callsAfter->push_back(file.calls(counted));
    }
    return {};
}

int stepOfCall(const std::vector<std::uint64_t>& callsAfter, std::uint64_t call) {
    for (std::size_t step = 0; step < callsAfter.size(); ++step) {
        if (call <= callsAfter[step]) return static_cast<int>(step);
    }
    return -1;
}

void failEachCallInTurn(FaultOp op) {
    std::vector<std::uint64_t> callsAfter;
    {
        MemoryFile memory;
        FaultFile clean(memory);
        ASSERT_EQ(runSample(clean, op, &callsAfter).step, -1);
        // The sample reaches a second segment.
        ASSERT_NE(std::string(memory.bytes().begin(), memory.bytes().end()).find("AVIX"),
                  std::string::npos);
    }
    const std::uint64_t total = callsAfter.back();
    ASSERT_GT(total, 0u);
    for (std::uint64_t call = 1; call <= total; ++call) {
        SCOPED_TRACE("failing call " + std::to_string(call));
        MemoryFile memory;
        FaultFile file(memory);
        file.inject(Fault{op, call});
        const Outcome outcome = runSample(file, op, nullptr);
        const int expected = stepOfCall(callsAfter, call);
        EXPECT_EQ(outcome.step, expected) << outcome.message;
        if (expected == kFinalizeStep) {
            EXPECT_EQ(outcome.message, "AviWriter::finalize: failed to correctly finalize avi");
        }
    }
}

TEST(AviWriterFailures, EachWriteFailsInTurn) {
    failEachCallInTurn(FaultOp::write);
}

TEST(AviWriterFailures, EachPositionWriteFailsInTurn) {
    failEachCallInTurn(FaultOp::writeAt);
}

TEST(AviWriterFailures, FinalizeReportsOnceAndTheDestructorIsQuiet) {
    MemoryFile memory;
    FaultFile file(memory);
    AviWriter writer(file);
    avi_test::describeStreams(writer, avi_test::Audio::none);
    writer.writeHeader();
    const std::uint8_t frame[4] = {};
    writer.writeChunk(0, frame, 4, 1, true);
    file.inject(Fault{FaultOp::writeAt, 0, 0, 0, true});  // every patch and rewrite fails
    const std::uint64_t before = file.calls(FaultOp::writeAt);
    try {
        writer.finalize();
        ADD_FAILURE() << "no error";
    } catch (const fileio::Error& error) {
        EXPECT_STREQ(error.what(), "AviWriter::finalize: failed to correctly finalize avi");
    }
    // All tried: the 'movi' and 'RIFF' sizes, then avih, dmlh, strh, indx.
    EXPECT_EQ(file.calls(FaultOp::writeAt) - before, 2u + 4u);
    EXPECT_NO_THROW(writer.finalize());
}

}  // namespace
