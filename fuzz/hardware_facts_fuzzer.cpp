// The hardware information text. The first byte picks what the rest is:
// 0: /proc/cpuinfo and /etc/os-release text for the native library's readers;
// 1: the "|"-separated text as the program reads it from the library's buffer;
// 2: facts that the native side writes into the 4096-byte buffer of GetDriveInfo and the
//    program reads back: whatever fits comes back piece for piece.
#include "computer/hardware_facts.h"
#include "fuzz_support.h"
#include "hardware_facts.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

namespace native = zovrek::native;

namespace {

// Counts the terminating zero, so the longest text that passes whole is 4095 bytes.
constexpr int32_t bufferSize = 4096;

std::string text(const QString &value)
{
    return value.toStdString();
}

// Both readers get the same bytes, so one input may mix lines of the two files. Empty names and an
// empty speed pass the checks.
void readSystemFiles(std::string_view input)
{
    const native::CpuInfo cpu = native::parseCpuInfo(input);
    fuzz::require(cpu.modelName.find('\n') == std::string::npos, "a processor name is one line", cpu.modelName);
    fuzz::require(cpu.speed.empty() || cpu.speed.ends_with(" MHz"), "a speed is given in MHz", cpu.speed);
    const std::string os = native::prettyOsName(input);
    fuzz::require(os.find('\n') == std::string::npos, "an operating-system name is one line", os);
}

// Any text has to parse, an empty one included. Only the later reading of the memory size may
// refuse, and then with HardwareInfoError alone.
void readProgramSide(const QString &input)
{
    HardwareFacts facts;
    fuzz::noException("parseHardwareText", [&] { facts = parseHardwareText(input); });
    fuzz::require(!facts.windowsName.isEmpty(), "a Windows name is always given");
    for (const QString &serial : facts.driveSerialNumbers)
        fuzz::require(!serial.isEmpty() && !serial.contains(u'\n'), "a serial number is one non-empty line");
    try {
        const qint64 gigabytes = ramGigabytes(facts.ramBytesText);
        // A minus sign in the text excuses a negative result, and it is looked for after trimming
        // so that " -5" counts too. For other texts a value below zero, as from a byte count that
        // wrapped around, aborts.
        fuzz::require(facts.ramBytesText.trimmed().startsWith(u'-') || gigabytes >= 0, "memory is never negative");
    } catch (const HardwareInfoError &) {
    } catch (...) {
        fuzz::fail("ramGigabytes throws only HardwareInfoError", text(facts.ramBytesText));
    }
}

// Valid UTF-8, NUL included: what JSON strings and system texts decode to.
std::string piece(FuzzedDataProvider &input)
{
    const std::string bytes = input.ConsumeRandomLengthString(96);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
}

// The test's own model of a fact after the round trip. Separators, line breaks and NULs each
// become one space and nothing is trimmed, so "a|b" comes back as "a b". An empty fact comes back
// as "Unknown", but a serial number is never given that word.
QString written(std::string value, bool isSerial)
{
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '|' || c == '\n' || c == '\r' || c == '\0'; }, ' ');
    if (value.empty() && !isSerial)
        return QStringLiteral("Unknown");
    return QString::fromStdString(value);
}

void requireSame(const QString &got, const QString &expected, std::string_view what)
{
    fuzz::require(got == expected, what, "got \"" + text(got) + "\", expected \"" + text(expected) + "\"");
}

void passThroughBuffer(FuzzedDataProvider &input)
{
    native::HardwareFacts facts;
    const size_t serialCount = input.ConsumeIntegralInRange<size_t>(0, 4);
    for (size_t i = 0; i < serialCount; ++i)
        facts.serialNumbers.push_back(piece(input));
    // The whole 64-bit range is used; the check further down compares decimal texts, so no value
    // is too large for it.
    facts.memoryBytes = input.ConsumeIntegral<uint64_t>();
    facts.processorSpeed = piece(input);
    facts.hostName = piece(input);
    facts.operatingSystem = piece(input);
    facts.processorName = piece(input);

    const std::string hardwareText = native::hardwareText(facts);
    // A zero-filled buffer read up to its first zero byte, as strict UTF-8, as the program reads it.
    std::vector<char> buffer(bufferSize, '\0');
    native::copyTextToBuffer(hardwareText, buffer.data(), bufferSize);
    // strnlen stops at the end of the buffer, so a copy that left no zero byte would give 4096
    // bytes here instead of a read past the vector.
    const QByteArray bytes(buffer.data(), qsizetype(strnlen(buffer.data(), buffer.size())));
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString received = decoder.decode(bytes);
    fuzz::require(!decoder.hasError(), "a text cut to the buffer is still valid UTF-8");
    // A cut text has lost its end and cannot be compared piece by piece.
    if (hardwareText.size() >= size_t(bufferSize))
        return;

    const HardwareFacts read = parseHardwareText(received);
    QStringList serials;
    for (const std::string &serial : facts.serialNumbers) {
        // The raw serial is tested, before written() replaces anything: an empty one must vanish
        // from the list, while "|" is expected back as a single space.
        if (!serial.empty())
            serials.append(written(serial, true));
    }
    // Comparing whole lists covers the order and duplicates as well as the texts.
    fuzz::require(read.driveSerialNumbers == serials, "serial numbers", hardwareText);
    requireSame(read.ramBytesText, QString::number(facts.memoryBytes), "memory");
    requireSame(read.cpuSpeed, written(facts.processorSpeed, false), "processor speed");
    requireSame(read.computerName, written(facts.hostName, false), "computer name");
    requireSame(read.osBuild, written(facts.operatingSystem, false), "operating system");
    requireSame(read.cpuName, written(facts.processorName, false), "processor name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is nothing to pick a case by, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const char *rest = reinterpret_cast<const char *>(data + 1);
    switch (data[0] % 3) {
    case 0:
        // readSystemFiles catches nothing itself, so the guard goes around the whole call;
        // readProgramSide guards its own calls.
        fuzz::noException("native system-file readers", [&] { readSystemFiles(std::string_view(rest, size - 1)); });
        break;
    case 1:
        readProgramSide(QString::fromUtf8(rest, qsizetype(size - 1)));
        break;
    default: {
        FuzzedDataProvider input(data + 1, size - 1);
        passThroughBuffer(input);
        break;
    }
    }
    return 0;
}
