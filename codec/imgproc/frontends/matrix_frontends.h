// The front ends that convert RGB to YUV come in four instances of one class
// template, one per colour matrix; a route takes the one of its stream's
// colour space and range.
#pragma once

#include "imgproc/colour/decorrelation.h"
#include "imgproc/img_proc_frontend.h"

// The four instances, as engine value members.
template <template <typename M> class Frontend>
struct TMatrixFrontends {
    Frontend<Rec601_Limited> rec601Limited;
    Frontend<Rec601_Full> rec601Full;
    Frontend<Rec709_Limited> rec709Limited;
    Frontend<Rec709_Full> rec709Full;

    ImgProcFrontend* Select(bool rec601, bool fullRange) {
        if (rec601) return fullRange ? static_cast<ImgProcFrontend*>(&rec601Full) : &rec601Limited;
        return fullRange ? static_cast<ImgProcFrontend*>(&rec709Full) : &rec709Limited;
    }
};
