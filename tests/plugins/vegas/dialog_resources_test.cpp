// The dialogs the Windows build compiles from tervolinplug.rc hold the
// controls the headless model builds its windows from: same ids, kinds,
// texts and positions, and nothing more.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog_resources.h"

namespace {

using platform::ControlKind;

// One control, read either from the resource script or from the headless model, in one shape so
// the two lists compare element by element.
struct ParsedControl {
    int dialogId;
    int controlId;
    ControlKind kind;
    std::string text;
    int x, y, cx, cy;

    // Compares every field, so EXPECT_EQ on the two vectors fails on any difference in id, kind,
    // text or position.
    bool operator==(const ParsedControl& other) const {
        return dialogId == other.dialogId && controlId == other.controlId && kind == other.kind &&
               text == other.text && x == other.x && y == other.y && cx == other.cx &&
               cy == other.cy;
    }
};

// Lets gtest print a mismatched control, with the kind shown as its integer value.
std::ostream& operator<<(std::ostream& out, const ParsedControl& c) {
    return out << c.dialogId << "/" << c.controlId << " kind " << static_cast<int>(c.kind) << " \""
               << c.text << "\" " << c.x << "," << c.y << "," << c.cx << "," << c.cy;
}

struct ParsedResources {
    std::vector<ParsedControl> controls;
    std::vector<std::string> dialogHeaders;  // "id WxH font"
};

// One resource statement: its keyword, its quoted text (if any) and the
// comma-separated fields after them, trimmed.
struct Statement {
    std::string keyword;
    std::string text;
    std::vector<std::string> fields;
};

// Example: `LTEXT "Size",1001,7,7,50,8` gives keyword LTEXT and text Size. The remainder
// ",1001,7,7,50,8" gives the fields 1001, 7, 7, 50 and 8.
Statement splitStatement(const std::string& line) {
    Statement statement;
    std::istringstream in(line);
    in >> statement.keyword;
    std::string rest;
    std::getline(in, rest);
    const std::size_t open = rest.find('"');
    if (open != std::string::npos) {
        const std::size_t close = rest.find('"', open + 1);
        statement.text = rest.substr(open + 1, close - open - 1);
        rest = rest.substr(close + 1);
    }
    std::istringstream fields(rest);
    std::string field;
    while (std::getline(fields, field, ',')) {
        const std::size_t first = field.find_first_not_of(' ');
        // Only leading spaces are trimmed. Empty or all-space pieces, such as the one before the
        // comma that follows the text, are dropped.
        if (first != std::string::npos) statement.fields.push_back(field.substr(first));
    }
    return statement;
}

ParsedResources parseResources(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    ParsedResources parsed;
    // The id of the last DIALOGEX header seen. Controls are tagged with it, and it stays 0 for any
    // control before the first header.
    int current = 0;
    std::string line;
    while (std::getline(file, line)) {
        Statement s = splitStatement(line);
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        // Tested on the raw second word, because a DIALOGEX line starts with the dialog id rather
        // than a keyword.
        if (second == "DIALOGEX") {
            current = std::stoi(first);
            // Keeps the id and the text after "0, 0, ". For example, "791 DIALOGEX 0, 0, 241, 116"
            // gives "791 241, 116".
            parsed.dialogHeaders.push_back(first + " " + line.substr(line.find("0, 0, ") + 6));
        } else if (s.keyword == "FONT") {
            // Appends to the last header, so a FONT line must follow a DIALOGEX line. Only the
            // single character after "FONT " is kept, which is the point size when it has one
            // digit.
            parsed.dialogHeaders.back() += " \"" + s.text + "\" " + line.substr(5, 1);
        } else if (s.keyword == "LTEXT" || s.keyword == "AUTOCHECKBOX") {
            // Five fields: id, x, y, width and height.
            EXPECT_EQ(s.fields.size(), 5u) << line;
            const ControlKind kind =
                s.keyword == "LTEXT" ? ControlKind::Static : ControlKind::CheckBox;
            parsed.controls.push_back({current, std::stoi(s.fields.at(0)), kind, s.text,
                                       std::stoi(s.fields.at(1)), std::stoi(s.fields.at(2)),
                                       std::stoi(s.fields.at(3)), std::stoi(s.fields.at(4))});
        } else if (s.keyword == "COMBOBOX") {
            // Six fields: the five above, then the style flags.
            EXPECT_EQ(s.fields.size(), 6u) << line;
            const std::string& style = s.fields.at(5);
            // Must be a drop-down list without CBS_SORT, so its items stay in the order they are
            // added.
            EXPECT_NE(style.find("CBS_DROPDOWNLIST"), std::string::npos) << line;
            EXPECT_EQ(style.find("CBS_SORT"), std::string::npos) << line;
            parsed.controls.push_back({current, std::stoi(s.fields.at(0)), ControlKind::ComboBox,
                                       "", std::stoi(s.fields.at(1)), std::stoi(s.fields.at(2)),
                                       std::stoi(s.fields.at(3)), std::stoi(s.fields.at(4))});
        } else {
            // Anything else must be structure, not a control the model lacks.
            EXPECT_TRUE(s.keyword.empty() || s.keyword == "//" || s.keyword == "#include" ||
                        s.keyword == "STYLE" || s.keyword == "BEGIN" || s.keyword == "END")
                << line;
        }
    }
    return parsed;
}

TEST(DialogResources, ResourceFileAndModelAgree) {
    // TERVOLIN_VEGAS_DIALOGS is given by the build as the path of the resource script.
    const ParsedResources parsed = parseResources(TERVOLIN_VEGAS_DIALOGS);
    EXPECT_EQ(parsed.dialogHeaders, (std::vector<std::string>{"791 241, 116 \"MS Shell Dlg\" 8",
                                                              "792 241, 116 \"MS Shell Dlg\" 8"}));
    std::vector<ParsedControl> model;
    for (const platform::DialogControl& c : platform::dialogControls()) {
        // Each UTF-16 unit is narrowed to one char, which reproduces the script's text when that
        // text is ASCII.
        const std::u16string text16 = c.text;
        model.push_back({c.dialogId, c.controlId, c.kind, std::string(text16.begin(), text16.end()),
                         c.x, c.y, c.cx, c.cy});
    }
    EXPECT_EQ(parsed.controls, model);
    // The model's dialog size must match the size in the headers checked above.
    EXPECT_EQ(platform::kDialogWidth, 241);
    EXPECT_EQ(platform::kDialogHeight, 116);
}

}  // namespace
