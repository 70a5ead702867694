// Cases whose outcome is written out by hand, once: the product's suites run
// the program on them, reference_tests runs the reference on them.
#pragma once

#include "TestSupport.h"

#include <string>
#include <vector>

namespace cases {

// A string and its ';'-separated fields.
struct TSplit {
    std::string input;
    std::vector<std::string> fields;
};

inline const std::vector<TSplit>& Splits() {
    static const std::vector<TSplit> splits = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;;c", {"a", "", "c"}},
        {"a;b;", {"a", "b"}},
        {";", {""}},
        {";;", {"", ""}},
        {"", {}},
        {"abc", {"abc"}},
        {"\"x;y\";z", {"\"x", "y\"", "z"}},
        {" a ; b ,c", {" a ", " b ,c"}},
        {std::string("\xE9\0;\x80", 4), {std::string("\xE9\0", 2), "\x80"}},
        // Separators on both sides of the edges of the 16-byte loads that
        // make up one 64-byte block of the scan.
        {std::string(15, 'a') + ";" + std::string(15, 'b') + ";;" + std::string(16, 'c') + ";",
         {std::string(15, 'a'), std::string(15, 'b'), "", std::string(16, 'c')}},
        {std::string(17, ';'), std::vector<std::string>(17, "")},
        {std::string(40, 'x'), {std::string(40, 'x')}},
    };
    return splits;
}

// Level codes that are not exactly one of the table's.
inline const std::vector<std::string>& CodesNotInTheTable() {
    static const std::vector<std::string> codes = {"CP", "\"cp\"", "\" CP\"", "\"CP \"", "\"CE3\"", "", "\"\""};
    return codes;
}

// A record line short of a field, and the field reported: the first missing
// in the reading order 0, 2, 14, 13, 15.
struct TMissingField {
    std::string line;
    int reported;
};

inline const std::vector<TMissingField>& MissingFields() {
    using test::Record;
    static const std::vector<TMissingField> missing = {
        {"", 0},
        {"a", 2},
        {"a;b", 2},
        {"a;b;c", 14},
        {Record("\"CP\"", 14), 14},
        {Record("\"CP\"", 15), 15},
        // 16 fields whose last is empty: the splitter drops it.
        {Record("\"CP\"", 15) + ";", 15},
    };
    return missing;
}

// A whole input and the import file it converts to.
struct TFile {
    std::string input;
    std::string output;
};

inline const std::string kHeading = "Identifiant;Civilite;Nom";

// Records after LF, CR, CR LF and no line end at all, one of them with an
// unknown level.
inline const TFile& MixedLineEnds() {
    using test::Record;
    static const TFile file = {
        kHeading + "\r\n" + Record("\"CP\"", 16, "a") + "\n" + Record("\"CE1\"", 16, "b") + "\r" +
            Record("\"XX\"", 16, "c") + "\r\n" + Record("\"CM2\"", 16, "d"),
        "af0,af2,\"Cours pr\xE9paratoire\",af13,af15\r\n"
        "bf0,bf2,\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9""e\",bf13,bf15\r\n"
        "cf0,cf2,,cf13,cf15\r\n"
        "df0,df2,\"Cours moyen 2\xE8me ann\xE9""e\",df13,df15\r\n",
    };
    return file;
}

// A NUL byte inside a record's first field.
inline const TFile& NulInARecord() {
    using test::Record;
    static const TFile file = [] {
        std::string record = Record("\"GS\"");
        record.insert(1, std::string("\0", 1));
        return TFile{kHeading + "\r\n" + record + "\r\n" + Record("\"MS\"") + "\r\n",
                     std::string("f\0", 2) + "0,f2,\"Grande section\",f13,f15\r\n" +
                         "f0,f2,\"Moyenne section\",f13,f15\r\n"};
    }();
    return file;
}

// Inputs of 0 or 1 lines: nothing to convert.
inline const std::vector<std::string>& NothingToConvert() {
    static const std::vector<std::string> inputs = {"", "heading", "heading\r\n", "heading\n"};
    return inputs;
}

}  // namespace cases
