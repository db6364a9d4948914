// A test stand-in for libworking: two fixed drives. Each record is scribbled over before
// it is freed, so a caller that keeps pointers into it reads garbage, and every free is
// checked against the records still handed out.
#include <cdata_array.h>
#include <cstring>
#include <set>

namespace {

std::set<CDataArray *> g_driveLists;
std::set<CDataArray *> g_attributeLists;
int g_badFrees = 0;

char *copyText(const char *text)
{
    char *copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

struct Attribute {
    const char *name;
    int32_t value;
    int32_t id;
    int32_t worst;
    int32_t threshold;
    const char *raw;
};

const char *const kDescriptions[] = { "0:Fake Disk \xC3\x84:500 GB:C:[100/465 GB]", "1:Second Disk:1000 GB::" };

// Every column holds numbers of its own range so a swapped column shows.
const Attribute kDrive0[] = {
    { "Power-On Hours", 101, 9, 201, 301, "4E20" },
    { "Temperature", 102, 194, 202, 302, "23" },
    { "Reallocated Sectors Count", 103, 5, 203, 303, "3E7" },
};
const Attribute kDrive1[] = {
    { "Critical Warning", 111, 1, 211, 311, "0" },
};

CDataArray *makeArray(int32_t count)
{
    auto *array = new CDataArray {};
    array->count = count;
    array->texts = new char *[count];
    array->values = new int32_t[count];
    array->ids = new int32_t[count];
    array->worstValues = new int32_t[count];
    array->thresholds = new int32_t[count];
    array->rawValues = new char *[count];
    for (int32_t i = 0; i < count; ++i) {
        array->texts[i] = nullptr;
        array->rawValues[i] = nullptr;
        array->values[i] = array->ids[i] = array->worstValues[i] = array->thresholds[i] = 0;
    }
    return array;
}

void scribbleAndDelete(CDataArray *array)
{
    for (int32_t i = 0; i < array->count; ++i) {
        for (char **text : { &array->texts[i], &array->rawValues[i] }) {
            if (*text) {
                std::memset(*text, 'X', std::strlen(*text));
                delete[] * text;
            }
        }
        array->values[i] = array->ids[i] = array->worstValues[i] = array->thresholds[i] = -1;
    }
    delete[] array->texts;
    delete[] array->values;
    delete[] array->ids;
    delete[] array->worstValues;
    delete[] array->thresholds;
    delete[] array->rawValues;
    array->count = -1;
    delete array;
}

void release(std::set<CDataArray *> &live, CDataArray *array)
{
    if (live.erase(array) == 0) {
        ++g_badFrees;
        return;
    }
    scribbleAndDelete(array);
}

} // namespace

extern "C" {

ZOVREK_NATIVE_EXPORT CDataArray *initializeDrives(void)
{
    CDataArray *array = makeArray(2);
    for (int32_t i = 0; i < 2; ++i)
        array->texts[i] = copyText(kDescriptions[i]);
    g_driveLists.insert(array);
    return array;
}

ZOVREK_NATIVE_EXPORT void freeInitializeCDataArray(CDataArray *array)
{
    release(g_driveLists, array);
}

#ifndef FAKE_WORKING_WITHOUT_DRIVE_ENTRIES
ZOVREK_NATIVE_EXPORT CDataArray *sendDynamicCDataArray(int32_t driveIndex)
{
    const Attribute *attributes = driveIndex == 0 ? kDrive0 : kDrive1;
    const int32_t count = driveIndex == 0 ? 3 : driveIndex == 1 ? 1 : 0;
    CDataArray *array = makeArray(count);
    for (int32_t i = 0; i < count; ++i) {
        array->texts[i] = copyText(attributes[i].name);
        array->values[i] = attributes[i].value;
        array->ids[i] = attributes[i].id;
        array->worstValues[i] = attributes[i].worst;
        array->thresholds[i] = attributes[i].threshold;
        array->rawValues[i] = copyText(attributes[i].raw);
    }
    g_attributeLists.insert(array);
    return array;
}

ZOVREK_NATIVE_EXPORT void freeDynamicCDataArray(CDataArray *array)
{
    release(g_attributeLists, array);
}
#endif

// Records handed out and not yet freed, and frees of records that were not live (freed
// twice, or through the wrong entry).
ZOVREK_NATIVE_EXPORT int fakeWorkingOutstanding(void)
{
    return static_cast<int>(g_driveLists.size() + g_attributeLists.size());
}

ZOVREK_NATIVE_EXPORT int fakeWorkingBadFrees(void)
{
    return g_badFrees;
}
}
