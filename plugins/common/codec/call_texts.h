#pragma once
// Texts that say which codec-library call failed with which arguments. They
// are built only after a call has failed, from its arguments as they are
// then.
//
// Every integer is written as an unsigned 32-bit decimal (-1 prints
// 4294967295); pointers as "0x" and 16 upper-case hexadecimal digits. A null
// pointer argument prints "null"; a null data pointer inside a plane or
// buffer prints as sixteen zeros.

#include <tervolin.h>

#include <cstdint>
#include <string>

// tervolin_get_string of a format id, e.g. "COMP_RGB", "????".
std::string formatName(std::int32_t format);

// "{1920,1080,COMP_RGB(101)}"; an extended type:
// "{{w,h,EXTENDED(254)},version,EXNAME(ex_format),flags,CSNAME(color_space),range,interlace}".
std::string frameTypeText(const TervolinFrameType* type);
// "{" four times "{0x<data>,<pitch>,<size>}" separated by "," "}".
std::string framePlanesText(const TervolinPlanes* planes);
// "{0x<data>,<count>}"
std::string bufferText(const void* data, std::int32_t count);
// "0x<pointer>"
std::string pointerText(const void* pointer);
// "{0x<pointer>,<current value>}"
std::string outValueText(const std::int32_t* value);
// "NAME(<id>)"
std::string formatIdText(const std::int32_t* format);

std::string compressQueryCallText(const TervolinFrameType* in, const TervolinFrameType* out,
                                  const std::int32_t* maxFrameSize);
std::string compressBeginCallText(const TervolinFrameType* in, const TervolinFrameType* out,
                                  const std::int32_t* maxFrameSize);
std::string compressCallText(const TervolinPlanes* in, const void* dst);
std::string compressEndCallText();
std::string decompressQueryCallText(const void* header, std::int32_t headerSize,
                                    const TervolinFrameType* out);
std::string decompressBeginCallText(const void* header, std::int32_t headerSize,
                                    const TervolinFrameType* out);
std::string decompressCallText(const void* src, std::int32_t srcSize, const TervolinPlanes* out);
std::string decompressEndCallText();
std::string initPlanesCommonCallText(const TervolinFrameType* type, const void* base);
// `format` points at a copy of the id asked about, taken before the call
// overwrote it.
std::string getParamCallText(std::int32_t id, const std::int32_t* format);
