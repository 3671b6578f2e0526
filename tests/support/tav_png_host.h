// A host for the PNG-style decoder on its own, serving its requests from bytes
// in memory: the one harness the tests, the benchmarks and the fuzz targets
// drive the decoder with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tav/tav_png.h"

struct TavPngMemoryHost {
    // What the host serves: the first `served` bytes of data (the object's D,
    // which is also the total length it answers); requests from there on are
    // refused. data holds at least `served` bytes.
    const std::uint8_t* data = nullptr;
    std::size_t served = 0;
    // Where the rows go, appended; a row past rowRoom is dropped and counted.
    std::uint8_t* rows = nullptr;
    std::size_t rowRoom = 0;
    // Optional records of the run, for tests: every request (offset, length)
    // and every descriptive block.
    std::vector<std::pair<int, int>>* requests = nullptr;
    std::vector<std::string>* descriptions = nullptr;

    // What the run gave.
    std::size_t rowBytes = 0;
    int rowCount = 0;
    int rowsDropped = 0;
    int rowsOutOfOrder = 0;  // rows whose index was not the next one
    int doubleResumes = 0;   // a resume handed over while another was pending
    int end = -1;            // TavPngEventDone, TavPngEventCancelled or TavPngEventFailed
    TavPngHeader header{};
    TavPngStepFunction resume = nullptr;
    int token = 0;
};

// Starts png (its window and diagnostics set by the caller) on the host's data
// and follows every resume, at most maxSteps times. Returns the end event, or
// -1 when the decoder stopped without one.
int TavPngRunFromMemory(TavPngDecoder& png, TavPngMemoryHost& host, int maxSteps = 1000000);
