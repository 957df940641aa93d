/*
 * Wraps each codec-library call so that any result other than TERVOLIN_OK becomes a TervolinError
 * carrying a text of the call. The constructor takes a library reference and then opens a handle.
 * release undoes both in reverse order, and handle_ == 0 marks that nothing is held, which makes
 * release safe to repeat. Every call passes the handle through id().
 */
#include "codec/tervolin_codec.h"

#include <string>

#include "codec/call_texts.h"

namespace {

// A result other than TERVOLIN_OK becomes a TervolinError; the context text
// is made only then.
template <class ContextText>
void guard(std::int32_t result, ContextText&& contextText) {
    // The text is built only on failure, so successful calls do no formatting.
    if (result != TERVOLIN_OK) throw TervolinError(contextText(), result);
}

}  // namespace

// Delegates with the library's own init and open functions.
TervolinCodec::TervolinCodec() : TervolinCodec(LibraryEntry{tervolin_library_init, tervolin_open}) {}

TervolinCodec::TervolinCodec(const LibraryEntry& entry) {
    // Nothing is held yet when init fails, so throwing is enough.
    guard(entry.libraryInit(), [] { return std::string("TervolinCodec(): tervolin_library_init()"); });
    std::int32_t opened = 0;
    const std::int32_t result = entry.open(&opened);
    // A constructor that throws gets no destructor call, so the library reference taken above is
    // given back here first.
    if (result != TERVOLIN_OK) {
        tervolin_library_close();
        throw TervolinError("TervolinCodec(): tervolin_open()", result);
    }
    handle_ = static_cast<std::uint32_t>(opened);
}

TervolinCodec::~TervolinCodec() { release(); }

void TervolinCodec::release() noexcept {
    // handle_ is reset after closing, so a destructor running after an explicit release does
    // nothing.
    if (handle_ == 0) return;
    tervolin_close(id());
    tervolin_library_close();
    handle_ = 0;
}

void TervolinCodec::compressQuery(const TervolinFrameType* in, TervolinFrameType* out,
                                  std::uint32_t* headerSize, std::int32_t* maxFrameSize) {
    guard(tervolin_compress_query(id(), in, out, headerSize, maxFrameSize),
          [&] { return compressQueryCallText(in, out, maxFrameSize); });
}

void TervolinCodec::compressBegin(const TervolinFrameType* in, TervolinFrameType* out,
                                  const void** header, std::int32_t* headerSize,
                                  std::int32_t* maxFrameSize) {
    guard(tervolin_compress_begin(id(), in, out, header, headerSize, maxFrameSize),
          [&] { return compressBeginCallText(in, out, maxFrameSize); });
}

void TervolinCodec::compress(const TervolinPlanes* in, void* dst, std::int32_t* size) {
    guard(tervolin_compress(id(), in, dst, size), [&] { return compressCallText(in, dst); });
}

void TervolinCodec::compressEnd() {
    guard(tervolin_compress_end(id()), [] { return compressEndCallText(); });
}

void TervolinCodec::decompressQuery(const void* header, std::int32_t headerSize,
                                    TervolinFrameType* out, TervolinFrameType* info) {
    guard(tervolin_decompress_query(id(), header, headerSize, out, info),
          [&] { return decompressQueryCallText(header, headerSize, out); });
}

void TervolinCodec::decompressBegin(const void* header, std::int32_t headerSize,
                                    TervolinFrameType* out, TervolinFrameType* info) {
    guard(tervolin_decompress_begin(id(), header, headerSize, out, info),
          [&] { return decompressBeginCallText(header, headerSize, out); });
}

void TervolinCodec::decompress(const void* src, std::int32_t srcSize, const TervolinPlanes* out) {
    guard(tervolin_decompress(id(), src, srcSize, out),
          [&] { return decompressCallText(src, srcSize, out); });
}

void TervolinCodec::decompressEnd() {
    guard(tervolin_decompress_end(id()), [] { return decompressEndCallText(); });
}

void TervolinCodec::initPlanesCommon(const TervolinFrameType* type, TervolinPlanes* out,
                                     void* base) {
    guard(tervolin_init_planes_common(id(), type, out, base),
          [&] { return initPlanesCommonCallText(type, base); });
}

void TervolinCodec::getParam(std::int32_t id, std::int32_t* data) {
    // The call overwrites the format it is asked about; the text shows it.
    const std::int32_t asked = data ? *data : 0;
    // this-> is needed because the parameter `id` hides the member function.
    guard(tervolin_get_param(this->id(), id, data, sizeof(std::int32_t)),
          [&] { return getParamCallText(id, data ? &asked : nullptr); });
}

std::int32_t threadsBesideOwnerThread(std::int32_t libraryThreads) {
    // Eight threads become 7 and four become 3, while three stay 3.
    return libraryThreads >= 4 ? libraryThreads - 1 : libraryThreads;
}

void TervolinCodec::shareProcessorsWithOwnerThread() noexcept {
    std::int32_t threads = 0;
    // If the count cannot be read, the library's own choice stays; the result of setting it is
    // ignored.
    if (tervolin_get_param(id(), TERVOLIN_NUM_THREADS, &threads, sizeof threads) != TERVOLIN_OK)
        return;
    tervolin_set_param_value(id(), TERVOLIN_NUM_THREADS, threadsBesideOwnerThread(threads));
}
