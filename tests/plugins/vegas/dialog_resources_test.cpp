// The dialogs the Windows build compiles from tervolinplug.rc hold the
// controls the headless model builds its windows from: same ids, kinds,
// texts and positions, and nothing more.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog_resources.h"

namespace {

using platform::ControlKind;

struct ParsedControl {
    int dialogId;
    int controlId;
    ControlKind kind;
    std::string text;
    int x, y, cx, cy;

    bool operator==(const ParsedControl& other) const {
        return dialogId == other.dialogId && controlId == other.controlId && kind == other.kind &&
               text == other.text && x == other.x && y == other.y && cx == other.cx &&
               cy == other.cy;
    }
};

std::ostream& operator<<(std::ostream& out, const ParsedControl& c) {
    return out << c.dialogId << "/" << c.controlId << " kind " << static_cast<int>(c.kind) << " \""
               << c.text << "\" " << c.x << "," << c.y << "," << c.cx << "," << c.cy;
}

struct ParsedResources {
    std::vector<ParsedControl> controls;
    std::vector<std::string> dialogHeaders;  // "id WxH font"
};

ParsedResources parseResources(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    const std::regex dialog(R"re(^(\d+) DIALOGEX 0, 0, (\d+), (\d+)$)re");
    const std::regex font(R"re(^FONT (\d+), "([^"]*)"$)re");
    const std::regex text(
        R"re(^\s+(LTEXT|AUTOCHECKBOX) "([^"]*)", (\d+), (\d+), (\d+), (\d+), (\d+)$)re");
    const std::regex combo(R"re(^\s+COMBOBOX (\d+), (\d+), (\d+), (\d+), (\d+), (.*)$)re");
    ParsedResources parsed;
    int current = 0;
    std::string line;
    std::smatch m;
    while (std::getline(file, line)) {
        if (std::regex_match(line, m, dialog)) {
            current = std::stoi(m[1]);
            parsed.dialogHeaders.push_back(m[1].str() + " " + m[2].str() + "x" + m[3].str());
        } else if (std::regex_match(line, m, font)) {
            parsed.dialogHeaders.back() += " " + m[2].str() + " " + m[1].str();
        } else if (std::regex_match(line, m, text)) {
            const ControlKind kind = m[1] == "LTEXT" ? ControlKind::Static : ControlKind::CheckBox;
            parsed.controls.push_back({current, std::stoi(m[3]), kind, m[2], std::stoi(m[4]),
                                       std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])});
        } else if (std::regex_match(line, m, combo)) {
            EXPECT_NE(m[6].str().find("CBS_DROPDOWNLIST"), std::string::npos) << line;
            EXPECT_EQ(m[6].str().find("CBS_SORT"), std::string::npos) << line;
            parsed.controls.push_back({current, std::stoi(m[1]), ControlKind::ComboBox, "",
                                       std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                                       std::stoi(m[5])});
        }
    }
    return parsed;
}

TEST(DialogResources, ResourceFileAndModelAgree) {
    const ParsedResources parsed = parseResources(TERVOLIN_VEGAS_DIALOGS);
    EXPECT_EQ(parsed.dialogHeaders, (std::vector<std::string>{"791 241x116 MS Shell Dlg 8",
                                                              "792 241x116 MS Shell Dlg 8"}));
    std::vector<ParsedControl> model;
    for (const platform::DialogControl& c : platform::dialogControls()) {
        const std::u16string text16 = c.text;
        model.push_back({c.dialogId, c.controlId, c.kind, std::string(text16.begin(), text16.end()),
                         c.x, c.y, c.cx, c.cy});
    }
    EXPECT_EQ(parsed.controls, model);
    EXPECT_EQ(platform::kDialogWidth, 241);
    EXPECT_EQ(platform::kDialogHeight, 116);
}

}  // namespace
