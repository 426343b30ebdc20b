#include "services/usage_report_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "services/usage_report.h"
#include "services/usage_report_text.h"
#include "services/utf16_text.h"
#include "testing/same_bytes.h"
#include "testing/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Hv::CHvUsageReport;

const std::string kGoldenPath =
    std::string(ZEPHRA_SOURCE_DIR) + "/services/tests/golden/usage_report_packed.rpt";

// The compact text of the golden report, as JsonCpp's FastWriter writes it: members sorted by name,
// no spaces, a line feed at the end, characters beyond ASCII as \u escapes.
const std::string kGoldenText =
    R"({"UsageReport":{"Counters":{"0_Ct":2,"0_Name":"Print","1_Ct":1,"1_Name":"Obj::A380-800::Airbus A380","Num":2},)"
    R"("Custom":{"0_Dupes":false,"0_Name":"ZPHVer","0_Vals":["3.2.0"],"1_Dupes":false,"1_Name":"Caf\u00e9",)"
    R"("1_Vals":["\u00fc"],"Num":2},"Guid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}","LastSend":1700000000,)"
    R"("Logins":{"0_Platform":"Linux::x86_64::6","0_Times":[1700000100],"Num":1},"ToolUses":{"Num":0},"VER":1}})"
    "\n";

CHvUsageReport GoldenReport() {
    CHvUsageReport report;
    report.SetWorkstationId("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    report.SetLastSend(1700000000);
    report.AddLogin("Linux::x86_64::6", 1700000100);
    report.AddCustomValue("ZPHVer", "3.2.0", false);
    report.AddCustomValue("Caf\xC3\xA9", "\xC3\xBC", false);
    report.AddCounter("Print", 2);
    report.AddCounter("Obj::A380-800::Airbus A380", 1);
    return report;
}

void ExpectSameEntries(const CHvUsageReport& a, const CHvUsageReport& b) {
    EXPECT_EQ(a.GetWorkstationId(), b.GetWorkstationId());
    EXPECT_EQ(a.GetLastSend(), b.GetLastSend());
    EXPECT_EQ(a.Logins(), b.Logins());
    EXPECT_EQ(a.ToolUses(), b.ToolUses());
    EXPECT_EQ(a.Custom(), b.Custom());
    EXPECT_EQ(a.Counters(), b.Counters());
}

// The first 4 bytes, little-endian.
std::uint32_t LengthField(const Bytes& bytes) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        n |= static_cast<std::uint32_t>(bytes.at(i)) << (8 * i);
    }
    return n;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A packed file made by another writer: zlib's own compress2 of the text's UTF-16LE form.
Bytes PackWithZlib(const std::string& text, int level = 6) {
    Bytes wide;
    AppendUtf16Le(text, wide);
    wide.push_back(0);
    wide.push_back(0);
    uLongf length = compressBound(wide.size());
    Bytes compressed(length);
    EXPECT_EQ(compress2(compressed.data(), &length, wide.data(), wide.size(), level), Z_OK);
    compressed.resize(length);
    return FramePackedBytes(compressed);
}

Bytes Inflate(const std::uint8_t* data, std::size_t size, std::size_t expected) {
    Bytes out(expected + 16);
    uLongf length = out.size();
    EXPECT_EQ(uncompress(out.data(), &length, data, size), Z_OK);
    out.resize(length);
    return out;
}

TEST(UsageReportFileTest, PackedFormIsTheCompactTextInUtf16UnderALengthField) {
    Json::Value wrapper;
    GoldenReport().WriteJson(wrapper["UsageReport"]);
    EXPECT_SAME_BYTES(WriteJsonText(wrapper, false), kGoldenText);

    Bytes expectedWide;
    AppendUtf16Le(kGoldenText, expectedWide);
    expectedWide.insert(expectedWide.end(), {0, 0});
    EXPECT_EQ(expectedWide.size(), 2 * (kGoldenText.size() + 1));

    // The golden file: made by this writer once, kept byte for byte.
    CTempFolder folder;
    CHvUsageReport report = GoldenReport();
    report.SetFilePath(std::getenv("ZEPHRA_UPDATE_GOLDEN") ? kGoldenPath : folder.File("g.rpt"));
    ASSERT_TRUE(report.Save(true));
    const Bytes written = ReadBytes(report.GetFilePath());
    const Bytes golden = ReadBytes(kGoldenPath);
    ASSERT_GT(golden.size(), 4u);
    EXPECT_SAME_BYTES(written, golden);
    const std::uint32_t n = LengthField(golden);
    EXPECT_EQ(n + 4u, golden.size());
    EXPECT_EQ(golden[4], 0x78) << "a zlib header";
    EXPECT_EQ(Inflate(golden.data() + 4, n, expectedWide.size()), expectedWide);

    CHvUsageReport loaded;
    loaded.SetFilePath(kGoldenPath);
    ASSERT_TRUE(loaded.Load());
    ExpectSameEntries(loaded, GoldenReport());

    // The delivery buffer holds the report without the wrapper, in the same packing.
    Bytes buffer;
    ASSERT_TRUE(GoldenReport().Pack(buffer));
    const std::uint32_t m = LengthField(buffer);
    EXPECT_EQ(m + 4u, buffer.size());
    const std::string inner = kGoldenText.substr(15, kGoldenText.size() - 17) + "\n";
    Bytes innerWide;
    AppendUtf16Le(inner, innerWide);
    innerWide.insert(innerWide.end(), {0, 0});
    EXPECT_EQ(Inflate(buffer.data() + 4, m, innerWide.size()), innerWide);
    CHvUsageReport unpacked;
    ASSERT_TRUE(unpacked.Unpack(buffer.data(), buffer.size()));
    ExpectSameEntries(unpacked, GoldenReport());
}

TEST(UsageReportFileTest, StyledTextFileReadsBackAndTakesCrLf) {
    CTempFolder folder;
    CHvUsageReport report = GoldenReport();
    report.SetFilePath(folder.File("text.rpt"));
    ASSERT_TRUE(report.Save(false));
    const Bytes bytes = ReadBytes(report.GetFilePath());
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("{\n   \"UsageReport\" : {\n      \"Counters\" : {", 0), 0u) << text.substr(0, 60);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    Json::Value value;
    ASSERT_EQ(ReadJsonFile(report.GetFilePath(), value, false), 0);
    EXPECT_EQ(value.getMemberNames(), std::vector<std::string>{"UsageReport"});

    CHvUsageReport loaded;
    loaded.SetFilePath(report.GetFilePath());
    ASSERT_TRUE(loaded.Load());
    ExpectSameEntries(loaded, report);

    std::string crlf;
    for (char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    WriteBytes(folder.File("crlf.rpt"), Bytes(crlf.begin(), crlf.end()));
    CHvUsageReport fromCrLf;
    fromCrLf.SetFilePath(folder.File("crlf.rpt"));
    ASSERT_TRUE(fromCrLf.Load());
    ExpectSameEntries(fromCrLf, report);
}

TEST(UsageReportFileTest, FilesAreReplacedWholeAndPrivate) {
    CTempFolder folder;
    CHvUsageReport report = GoldenReport();
    report.SetFilePath(folder.File("r.rpt"));
    WriteBytes(report.GetFilePath(), Bytes(100000, 'x'));
    ::chmod(report.GetFilePath().c_str(), 0644);
    ASSERT_TRUE(report.Save(true));
    struct stat info {};
    ASSERT_EQ(::stat(report.GetFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
        << "no temporary file left";
    CHvUsageReport noFolder = GoldenReport();
    noFolder.SetFilePath(folder.File("missing/deeper/r.rpt"));
    EXPECT_TRUE(noFolder.Save(true)) << "the folder is made when missing";
    CHvUsageReport noPath = GoldenReport();
    EXPECT_FALSE(noPath.Save(true)) << "a report without a file writes nowhere";
    EXPECT_FALSE(noPath.Load());
}

TEST(UsageReportFileTest, LargeReportGrowsTheBufferOnce) {
    CHvUsageReport report;
    report.SetWorkstationId("{00000000-0000-0000-0000-000000000001}");
    std::mt19937 random(7);
    for (int i = 0; i < 1500; ++i) {
        report.AddCounter("Obj::" + std::to_string(random()) + "::" + std::to_string(random()),
                          static_cast<int>(random() % 1000));
    }
    Bytes buffer;
    ASSERT_TRUE(report.Pack(buffer));
    EXPECT_GT(buffer.size(), kCompressionFirstRoom + 4);
    CHvUsageReport back;
    ASSERT_TRUE(back.Unpack(buffer.data(), buffer.size()));
    ExpectSameEntries(back, report);

    SCompressionBuffer out;
    const Bytes input(buffer.begin() + 4, buffer.end());
    ASSERT_EQ(UncompressToBuffer(out, input), Z_OK);
    EXPECT_GT(out.size, kCompressionFirstRoom);
    EXPECT_EQ(out.capacity, out.size) << "grown once, to the exact size";
    SCompressionBuffer packed;
    ASSERT_EQ(CompressToBuffer(packed, std::span<const std::uint8_t>(out.data.get(), out.size)), Z_OK);
    EXPECT_SAME_BYTES(Bytes(packed.data.get(), packed.data.get() + packed.size), input);
}

TEST(UsageReportFileTest, DamagedFilesReadNoReport) {
    CTempFolder folder;
    CHvUsageReport good = GoldenReport();
    good.SetFilePath(folder.File("good.rpt"));
    ASSERT_TRUE(good.Save(true));
    const Bytes packed = ReadBytes(good.GetFilePath());

    Bytes shortLength = packed;
    shortLength[0] = static_cast<std::uint8_t>(shortLength[0] - 1);
    Bytes longer = packed;
    longer.push_back(0);
    Bytes cut(packed.begin(), packed.end() - 3);
    const std::uint32_t cutN = static_cast<std::uint32_t>(cut.size() - 4);
    for (std::size_t i = 0; i < 4; ++i) {
        cut[i] = static_cast<std::uint8_t>(cutN >> (8 * i));
    }
    Bytes flipped = packed;
    flipped[packed.size() / 2] ^= 0x55;
    const std::string noWrapper = R"({"Report":{"VER":1}})";
    const std::string notAnObject = R"({"UsageReport":[1,2]})";
    Bytes hugeN = {0x01, 0x00, 0x40, 0x00};  // N = 4 MiB + 1 in a 4-byte file
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"three bytes", {1, 0, 0}},
        {"length one too small", shortLength},
        {"one byte extra", longer},
        {"stream cut short", cut},
        {"damaged stream", flipped},
        {"packed without UsageReport", PackWithZlib(noWrapper)},
        {"packed report not an object", PackWithZlib(notAnObject)},
        {"packed text that does not parse", PackWithZlib("{\"UsageReport\":{")},
        {"N past the cap", hugeN},
        {"text without UsageReport", Bytes(noWrapper.begin(), noWrapper.end())},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File("case.rpt");
        WriteBytes(path, c.bytes);
        CHvUsageReport report;
        report.SetFilePath(path);
        EXPECT_FALSE(report.Load()) << c.name;
    }
    // Another writer with a correct length and the wrapper is read.
    WriteBytes(
        folder.File("other.rpt"),
        PackWithZlib(R"({"UsageReport":{"Guid":"x","Counters":{"Num":1,"0_Name":"PDF","0_Ct":4}}})", 9));
    CHvUsageReport other;
    other.SetFilePath(folder.File("other.rpt"));
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(other.GetWorkstationId(), "x");
    EXPECT_EQ(other.Counters().at(0).count, 4);
}

TEST(UsageReportFileTest, ExpansionStopsPastTheCapWithoutAllocatingIt) {
    // Zeros deflate about 1000 to 1, the most deflate allows: 17 KiB of stream claim 17 MiB.
    const Bytes zeros(kUsageExpandedMaxBytes + 1024 * 1024, 0);
    uLongf length = compressBound(zeros.size());
    Bytes compressed(length);
    ASSERT_EQ(compress2(compressed.data(), &length, zeros.data(), zeros.size(), 9), Z_OK);
    compressed.resize(length);
    EXPECT_LT(compressed.size(), 20u * 1024);

    SCompressionBuffer out;
    EXPECT_EQ(UncompressToBuffer(out, compressed), Z_MEM_ERROR);
    EXPECT_EQ(out.capacity, kCompressionFirstRoom) << "nothing of the claimed size was allocated";
    Json::Value value;
    EXPECT_EQ(UnpackJson(compressed, value), 1);

    CTempFolder folder;
    WriteBytes(folder.File("bomb.rpt"), FramePackedBytes(compressed));
    CHvUsageReport report;
    report.SetFilePath(folder.File("bomb.rpt"));
    EXPECT_FALSE(report.Load());

    // Exactly at the cap still expands.
    const Bytes atCap(kUsageExpandedMaxBytes, 'a');
    length = compressBound(atCap.size());
    compressed.assign(length, 0);
    ASSERT_EQ(compress2(compressed.data(), &length, atCap.data(), atCap.size(), 6), Z_OK);
    compressed.resize(length);
    SCompressionBuffer full;
    EXPECT_EQ(UncompressToBuffer(full, compressed), Z_OK);
    EXPECT_EQ(full.size, kUsageExpandedMaxBytes);
}

TEST(UsageReportFileTest, Utf16TextsRoundTrip) {
    for (const std::string& text :
         {std::string("plain"), std::string("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xAB"), std::string()}) {
        Bytes wide;
        AppendUtf16Le(text, wide);
        EXPECT_EQ(Utf16LeToUtf8(wide.data(), wide.size() / 2), text);
    }
    Bytes wide;
    AppendUtf16Le("ab\xFF", wide);  // a byte that starts no sequence
    EXPECT_EQ(Utf16LeToUtf8(wide.data(), wide.size() / 2), "ab\xEF\xBF\xBD");
    const Bytes stopAtZero = {'a', 0, 0, 0, 'b', 0};
    EXPECT_EQ(Utf16LeToUtf8(stopAtZero.data(), 3), "a");
}

TEST(UsageReportFileTest, DirectTextEqualsTheJsonLibrarysText) {
    std::mt19937 random(3);
    const std::vector<std::string> pieces = {
        "Print",     "A\"B", "back\\slash", "tab\t", "ctl\x01", "Caf\xC3\xA9", "\xF0\x9F\x9B\xAB", "bad\xFF",
        "</script>", "",     "a/b"};
    auto piece = [&] { return pieces[random() % pieces.size()]; };
    for (int round = 0; round < 40; ++round) {
        CHvUsageReport report;
        report.SetWorkstationId(piece());
        report.SetLastSend(round % 3 == 0 ? -5 : static_cast<int>(random()));
        const int entries = static_cast<int>(random() % 25);
        for (int i = 0; i < entries; ++i) {
            report.AddCounter(piece() + std::to_string(i), static_cast<int>(random()) - 1000000);
            report.AddLogin(piece() + std::to_string(i % 3), static_cast<int>(random()));
            report.AddToolUse(piece(), -static_cast<int>(random() % 100));
            report.AddCustomValue(piece() + std::to_string(i % 4), piece(), i % 2 == 0);
        }
        for (bool wrapped : {false, true}) {
            Json::Value value;
            report.WriteJson(wrapped ? value["UsageReport"] : value);
            std::string direct;
            ASSERT_TRUE(WriteUsageReportText(report, wrapped, direct));
            EXPECT_EQ(direct, WriteJsonText(value, false)) << "round " << round;
            // Packing the value gives the packing of its text, which unpacks to the value again.
            Bytes fromValue, fromText;
            ASSERT_EQ(PackJson(value, fromValue), 0) << "round " << round;
            ASSERT_EQ(PackJsonText(direct, fromText), 0) << "round " << round;
            EXPECT_EQ(fromValue, fromText) << "round " << round;
            Json::Value back;
            ASSERT_EQ(UnpackJson(fromValue, back), 0) << "round " << round;
            EXPECT_EQ(WriteJsonText(back, false), direct) << "round " << round;
        }
    }
    CHvUsageReport zero;
    zero.AddCounter(std::string("a\0b", 3), 1);
    std::string text = "x";
    EXPECT_FALSE(WriteUsageReportText(zero, false, text));
    EXPECT_TRUE(text.empty());
    Bytes buffer;
    ASSERT_TRUE(zero.Pack(buffer)) << "the JSON value route packs it";
    CHvUsageReport back;
    ASSERT_TRUE(back.Unpack(buffer.data(), buffer.size()));
    EXPECT_EQ(back.Counters(), zero.Counters());
}

}  // namespace
