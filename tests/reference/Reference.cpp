// The conversion's rules, one byte and one field at a time: slow and plain,
// so that it reads as the rules do.
#include "reference/Reference.h"

namespace reference {

std::vector<std::string> Lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // bytes seen since the last line end
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += c;
            open = true;
            continue;
        }
        lines.push_back(line);
        line.clear();
        open = false;
        // Taking the LF together with its CR makes "a\r\nb" two lines instead of three. The bounds
        // test comes first because a CR may be the last byte.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    if (open)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(std::string_view s, char sep) {
    std::vector<std::string> fields;
    std::string current;
    for (char c : s) {
        if (c == sep) {
            fields.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Whatever follows the last separator is kept only if it has bytes: "a;b;" gives two fields,
    // while ";;" gives two empty ones, both pushed by the loop.
    if (!current.empty())
        fields.push_back(current);
    return fields;
}

std::string_view LevelName(std::string_view code) {
    for (const TLevel& level : kLevels)
        if (level.code == code)
            return level.name;
    return {};
}

std::string IndexMessage(int index) {
    return "Indice de liste hors limites (" + std::to_string(index) + ")";
}

TLineResult ConvertLine(std::string_view line) {
    TLineResult r;
    const std::vector<std::string> f = Fields(line);
    // The loop order decides which index is reported: a line of three fields lacks 13, 14 and 15,
    // and 14 is the one returned.
    for (int k : {0, 2, 14, 13, 15}) {
        if (static_cast<std::size_t>(k) >= f.size()) {
            r.missingField = k;
            return r;
        }
    }
    // The loop has checked these five indexes. An unknown level is no failure: it leaves nothing
    // between its two commas.
    r.output = f[0] + "," + f[2] + "," + std::string(LevelName(f[14])) + "," + f[13] + "," + f[15];
    return r;
}

TFileResult ConvertFile(std::string_view bytes) {
    TFileResult r;
    const std::vector<std::string> lines = Lines(bytes);
    if (lines.size() <= 1)
        return r;
    std::string out;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const TLineResult line = ConvertLine(lines[i]);
        if (line.missingField >= 0) {
            // Returning before output is assigned discards the records already converted. A blank
            // line between records ends here too, as it has no field 0.
            r.missingField = line.missingField;
            return r;
        }
        out += line.output + "\r\n";
    }
    r.output = out;
    return r;
}

}  // namespace reference
