// The drive description string "disk:model:size:letters:[free/total GB]". An even first byte
// feeds the rest to the reader as it is; an odd one builds a description on the native side
// from fuzzed drive facts, passes it through the C interface (a NUL-terminated text) and
// checks that the reader gives the facts back.
#include "drive_description.h"
#include "drives/drive_lists.h"
#include "fuzz_support.h"
#include "state/api.h"
#include "two_mode_input.h"

#include <QString>
#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

std::string text(const QString &value)
{
    return value.toStdString();
}

// The detail text is put together before the comparison is looked at, so passing checks pay for it
// too.
void requireSame(const QString &got, const QString &expected, std::string_view what)
{
    fuzz::require(got == expected, what, "got \"" + text(got) + "\", expected \"" + text(expected) + "\"");
}

// Reads one description in both size forms and holds the outcome against its number of ':' pieces,
// the one ground on which a refusal is accepted. A drive that was read must then enter the drive
// lists exactly once.
void readAsWritten(const QString &description)
{
    // split keeps empty pieces, so "0:M:500 GB:C" and ":::" both count as four and must be read,
    // while an empty text counts as one and must be refused.
    const qsizetype pieces = description.split(u':').size();
    for (SizeForm form : { SizeForm::AsWritten, SizeForm::DigitsOnly }) {
        DriveSummary summary;
        try {
            summary = summarizeDrive(description, form);
        } catch (const DriveSummaryError &) {
            fuzz::require(pieces < 4, "only a description of fewer than four pieces is refused", text(description));
            continue;
        } catch (...) {
            fuzz::fail("the reader throws only DriveSummaryError", text(description));
        }
        fuzz::require(pieces >= 4, "a description of fewer than four pieces is refused", text(description));
        // With disk "0", model "M" and letters "C" the key has to be "C-M-0".
        requireSame(summary.key, summary.letters + u'-' + summary.model + u'-' + summary.disk, "the key");
        fuzz::require(!summary.letters.isEmpty(), "a drive always has a letters text");
        if (form == SizeForm::DigitsOnly)
            fuzz::require(std::all_of(summary.size.cbegin(), summary.size.cend(), [](QChar c) { return c.isDigit(); }),
                "the digits-only size holds digits alone", text(summary.size));

        // A new Api for each size form; in a shared one the second form's drive would already be
        // recorded and the first check below would abort.
        Api api;
        fuzz::require(recordDrive(api, summary, QStringLiteral("100"), QString()), "a new drive is recorded");
        fuzz::require(!recordDrive(api, summary, QStringLiteral("100"), QString()), "a drive is recorded once");
        fuzz::require(api.driveLetters.size() == 1 && api.driveFreeSpaces.size() == 1, "one entry per list");
    }
}

// The valid UTF-8 that smartctl's and lsblk's JSON strings decode to; NUL included.
std::string jsonString(FuzzedDataProvider &input)
{
    const std::string bytes = input.ConsumeRandomLengthString(64);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
}

// The test's own model of how a fact comes back: a ':' would start another piece and a NUL would
// end the C text, so both become '_' before the ends are trimmed. " a:b " comes back as "a_b".
QString expectedPiece(std::string value)
{
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == ':' || c == '\0'; }, '_');
    return QString::fromStdString(value).trimmed();
}

void readNativeDescription(FuzzedDataProvider &input)
{
    constexpr uint64_t bytesPerGigabyte = 1000000000;
    const size_t index = input.ConsumeIntegral<uint8_t>();
    zovrek::native::DriveReading drive;
    drive.sizeBytes = input.ConsumeIntegral<uint64_t>();
    zovrek::native::DriveVolumes volumes;
    volumes.mounted = input.ConsumeBool();
    // Up to 18446744073, the largest gigabyte count whose bytes still fit in 64 bits.
    volumes.freeGigabytes = input.ConsumeIntegralInRange<uint64_t>(0, UINT64_MAX / bytesPerGigabyte);
    volumes.totalGigabytes = input.ConsumeIntegralInRange<uint64_t>(0, UINT64_MAX / bytesPerGigabyte);
    drive.model = jsonString(input);
    volumes.letters = jsonString(input);

    const std::string description = zovrek::native::driveDescription(index, drive, volumes);
    // What the program's side of the C interface reads.
    const QString received = QString::fromUtf8(description.c_str());
    DriveSummary summary;
    try {
        summary = summarizeDrive(received);
    } catch (...) {
        fuzz::fail("every description the native side writes can be read", description);
    }
    // Rounds half up by looking at the remainder, because adding half a gigabyte to sizeBytes
    // first could overflow near UINT64_MAX. 1499999999 bytes give 1 and 1500000000 give 2.
    const uint64_t gigabytes
        = drive.sizeBytes / bytesPerGigabyte + (drive.sizeBytes % bytesPerGigabyte >= bytesPerGigabyte / 2);
    const QString size = QString::number(gigabytes) + QStringLiteral(" GB");
    const QString letters = expectedPiece(volumes.letters);
    requireSame(summary.disk, QString::number(index), "disk");
    requireSame(summary.model, expectedPiece(drive.model), "model");
    requireSame(summary.size, size, "size");
    // Emptiness is tested after the trimming, so letters made of blanks alone also have to come
    // back as the fallback text.
    requireSame(summary.letters, letters.isEmpty() ? QStringLiteral("unformatted or raw") : letters, "letters");
    // Without a mounted volume both spaces fall back to the size text, unit included, such as "500
    // GB"; with one they are bare numbers.
    requireSame(summary.freeSpace, volumes.mounted ? QString::number(volumes.freeGigabytes) : size, "free space");
    requireSame(summary.totalSpace, volumes.mounted ? QString::number(volumes.totalGigabytes) : size, "total space");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::twoModeInput(data, size, readAsWritten, readNativeDescription);
}
