#pragma once
// The two pages of a render template: "Video" picks the compressed format,
// "Audio" switches audio on or off and picks its format, rate, bit depth and
// channels. Each writes exactly the template fields its controls stand for.

#include "pages/basic_property_page.h"

namespace vegas {

constexpr int kVideoPageDialog = 791;
constexpr int kAudioPageDialog = 792;

class CVideoPropertyPage final : public CBasicPropertyPage {
public:
    explicit CVideoPropertyPage(void* moduleInstance);

    std::intptr_t STDMETHODCALLTYPE OnWriteToTemplate() override;
    std::intptr_t STDMETHODCALLTYPE OnReadFromTemplate(void* window, std::uint32_t notification,
                                                       int controlId) override;
};

class CAudioPropertyPage final : public CBasicPropertyPage {
public:
    explicit CAudioPropertyPage(void* moduleInstance);

    std::intptr_t STDMETHODCALLTYPE OnWriteToTemplate() override;
    std::intptr_t STDMETHODCALLTYPE OnReadFromTemplate(void* window, std::uint32_t notification,
                                                       int controlId) override;
};

}  // namespace vegas
