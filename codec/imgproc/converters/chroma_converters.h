// The six 8-bit chroma converters between 4:4:4, 4:2:2 and 4:2:0. Each
// writes chroma planes 1 and 2 of the destination; plane 0 is shared with the
// front end's work planes and passes through untouched.
//
// Downsampling follows the filter flag: filtered ([1 2 1] / 4 taps) or plain
// (every second sample or row). Upsampling always interpolates with the taps
// (-1 9 9 -1) / 16. The passes and what each reads:
//
//   444 to 422   one pass, horizontal only                       row unit 1
//   422 to 444   one pass, horizontal only                       row unit 1
//   444 to 420   one pass; filtered it reads the row above the   row unit 0
//                band, plain it keeps the even rows               (plain: 1)
//   422 to 420   the same                                        row unit 0 / 1
//   420 to 444   pass 0 doubles each chroma row horizontally     row unit 1
//                into the even destination rows; pass 1 fills
//                the odd rows from even rows of other bands      row unit 0
//   420 to 422   pass 0 copies each chroma row into the even     row unit 1
//                destination rows; pass 1 as above               row unit 0
//
// A row unit of 0 makes the engine finish the previous stage on every slice
// before the pass starts.
#pragma once

#include <cstdint>

#include "imgproc/img_proc_converter.h"

// The source and destination back ends, embedded; chroma planes 1 and 2
// written. Each instance defines its own PassRowUnit and Convert.
template <typename Source, typename Destination, int32_t Passes>
class TImgProcConverter8_Chroma final : public ImgProcConverter {
public:
    TImgProcConverter8_Chroma() : ImgProcConverter(source_, destination_, kWritesChroma, Passes) {}
    void PassRowUnit(int32_t pass, int32_t* unit) const override;
    void Convert(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t height,
                 RowBand band, int32_t pass) const override;

private:
    static constexpr bool kWritesChroma[4] = {false, true, true, false};
    Source source_;
    Destination destination_;
};

using ImgProcConverter8_444_to_422 = TImgProcConverter8_Chroma<Backend8_444, Backend8_422, 1>;
using ImgProcConverter8_422_to_444 = TImgProcConverter8_Chroma<Backend8_422, Backend8_444, 1>;
using ImgProcConverter8_444_to_420 = TImgProcConverter8_Chroma<Backend8_444, Backend8_420, 1>;
using ImgProcConverter8_420_to_444 = TImgProcConverter8_Chroma<Backend8_420, Backend8_444, 2>;
using ImgProcConverter8_422_to_420 = TImgProcConverter8_Chroma<Backend8_422, Backend8_420, 1>;
using ImgProcConverter8_420_to_422 = TImgProcConverter8_Chroma<Backend8_420, Backend8_422, 2>;

// The six instances' operations, defined in chroma_converters.cpp.
#define TERVOLIN_CHROMA_CONVERTER_OPERATIONS(Converter)                                  \
    template <>                                                                          \
    void Converter::PassRowUnit(int32_t pass, int32_t* unit) const;                      \
    template <>                                                                          \
    void Converter::Convert(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, \
                            int32_t height, RowBand band, int32_t pass) const;
TERVOLIN_CHROMA_CONVERTER_OPERATIONS(ImgProcConverter8_444_to_422)
TERVOLIN_CHROMA_CONVERTER_OPERATIONS(ImgProcConverter8_422_to_444)
TERVOLIN_CHROMA_CONVERTER_OPERATIONS(ImgProcConverter8_444_to_420)
TERVOLIN_CHROMA_CONVERTER_OPERATIONS(ImgProcConverter8_420_to_444)
TERVOLIN_CHROMA_CONVERTER_OPERATIONS(ImgProcConverter8_422_to_420)
TERVOLIN_CHROMA_CONVERTER_OPERATIONS(ImgProcConverter8_420_to_422)
#undef TERVOLIN_CHROMA_CONVERTER_OPERATIONS
