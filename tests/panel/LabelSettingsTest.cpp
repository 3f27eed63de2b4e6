/*
 * Checks how label settings, a set of shown figures plus a separator, are written to a settings
 * store and read back. The tests build values with fromBits or start from the JSON in kValidAllOn,
 * pass them through a store backed by a file in a temporary directory, and compare whole
 * LabelSettings objects. Some go through save and then load; others plant raw bytes under kKey and
 * call load alone, which is how damaged documents are tried. A default-constructed LabelSettings
 * is the expected result whenever a document is rejected.
 */
#include "panel/LabelSettings.h"
#include "platform/files/SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("brimlo.menuBarSettings");

// The directory is declared first because the store's path comes from it; members are destroyed in
// reverse, so the store goes before its directory.
struct Store {
    QTemporaryDir dir;
    SettingsStore defaults{dir.filePath(QStringLiteral("brimlo.conf"))};
};

// Bit i sets the i-th entry of flags, so 0b100000010 turns on Gpu (bit 1) and NetUp (bit 8).
// Figures outside the list keep their default.
LabelSettings fromBits(unsigned bits, StatSeparator separator)
{
    LabelSettings s;
    bool* flags[] = {&s.show(Figure::Cpu), &s.show(Figure::Gpu), &s.show(Figure::CpuTemp), &s.show(Figure::GpuTemp), &s.show(Figure::Ram),
                     &s.show(Figure::SysPower), &s.show(Figure::Battery), &s.show(Figure::NetDown), &s.show(Figure::NetUp)};
    for (unsigned i = 0; i < 9; ++i)
        *flags[i] = (bits >> i) & 1U;
    s.separator = separator;
    return s;
}

// Equals fromBits(511, StatSeparator::pipe) once loaded. Tests edit it by text replacement, so its
// exact spelling and spacing matter: a pattern that no longer matches would leave the document
// valid.
const char* kValidAllOn =
    R"({"showCPU":true,"showGPU":true,"showCPUTemp":true,"showGPUTemp":true,"showRAM":true,)"
    R"("showPower":true,"showBattery":true,"showNetDown":true,"showNetUp":true,"separator":" | "})";

} // namespace

TEST(StatSeparator, RawValuesLabelsAndOrder)
{
    const QStringList raw = {QStringLiteral(" "), QStringLiteral(" - "), QStringLiteral(" | "),
                             QStringLiteral(" / ")};
    const QStringList labels = {QStringLiteral("None"), QStringLiteral("Hyphen  ( - )"),
                                QStringLiteral("Pipe  ( | )"), QStringLiteral("Slash  ( / )")};
    for (int i = 0; i < 4; ++i) {
        const StatSeparator s = StatSeparators::all[i];
        EXPECT_EQ(StatSeparators::rawValue(s), raw[i]);
        EXPECT_EQ(StatSeparators::label(s), labels[i]);
        EXPECT_EQ(StatSeparators::fromRawValue(raw[i]), s);
    }
    // Near misses: matching is exact, with no trimming, so one space is a separator but two are
    // not.
    for (const char* other : {"", "-", " + ", "  ", " |", "|"})
        EXPECT_FALSE(StatSeparators::fromRawValue(QString::fromLatin1(other))) << other;
}

TEST(LabelSettings, NothingStoredGivesTheDefaults)
{
    Store store;
    const LabelSettings s = LabelSettings::load(store.defaults);
    EXPECT_TRUE(s.show(Figure::Cpu));
    EXPECT_FALSE(s.show(Figure::Gpu) || s.show(Figure::CpuTemp) || s.show(Figure::GpuTemp) || s.show(Figure::Ram) || s.show(Figure::SysPower) || s.show(Figure::Battery)
                 || s.show(Figure::NetDown) || s.show(Figure::NetUp));
    EXPECT_EQ(s.separator, StatSeparator::hyphen);
    // Ties the values spelled out above to the default constructor, which other tests use as the
    // fallback.
    EXPECT_EQ(s, LabelSettings{});
}

TEST(LabelSettings, EveryCombinationSurvivesSaveAndLoad)
{
    Store store;
    for (StatSeparator sep : StatSeparators::all) {
        // Nine flags give 2^9 = 512 combinations for each separator.
        for (unsigned bits = 0; bits < 512; ++bits) {
            const LabelSettings value = fromBits(bits, sep);
            value.save(store.defaults);
            ASSERT_EQ(LabelSettings::load(store.defaults), value) << "bits " << bits << " separator " << int(sep);
        }
    }
}

TEST(LabelSettings, SavedValueSurvivesARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brimlo.conf"));
    for (const LabelSettings& value : {fromBits(511, StatSeparator::none), fromBits(0, StatSeparator::slash),
                                         fromBits(0b100000010, StatSeparator::pipe)}) {
        {
            // The inner block destroys the writer before the reader opens the same path, so the
            // value has to come from the file.
            SettingsStore writer(path);
            value.save(writer);
        }
        SettingsStore reader(path);
        EXPECT_EQ(LabelSettings::load(reader), value);
    }
}

TEST(LabelSettings, StoredFormIsADataValueWithTenMembers)
{
    Store store;
    // Bits 0, 2, 4, 6 and 8 are set, so neighbouring flags differ and a swapped pair would show.
    fromBits(0b101010101, StatSeparator::slash).save(store.defaults);
    ASSERT_TRUE(store.defaults.data(kKey).has_value());
    EXPECT_FALSE(store.defaults.text(kKey).has_value());
    const QByteArray json = *store.defaults.data(kKey);
    for (const char* member : {"\"showCPU\":true", "\"showGPU\":false", "\"showNetUp\":true", "\"separator\":\" / \""})
        EXPECT_TRUE(json.contains(member)) << member << " in " << json.constData();
}

// Any fault in the stored document gives the defaults as a whole, never a mix.
TEST(LabelSettings, UnreadableStoredValuesFallBackToTheDefaultsWhole)
{
    struct Case {
        const char* name;
        QByteArray json;
    };
    QByteArray missingNetUp = kValidAllOn;
    // The comma goes too, keeping the JSON well formed, so only the absent member can cause the
    // rejection.
    missingNetUp.replace(",\"showNetUp\":true", "");
    QByteArray wrongType = kValidAllOn;
    wrongType.replace("\"showRAM\":true", "\"showRAM\":1");
    QByteArray textFlag = kValidAllOn;
    textFlag.replace("\"showGPU\":true", "\"showGPU\":\"true\"");
    QByteArray plusSeparator = kValidAllOn;
    plusSeparator.replace("\" | \"", "\" + \"");
    QByteArray separatorName = kValidAllOn;
    separatorName.replace("\" | \"", "\"pipe\"");
    QByteArray nullSeparator = kValidAllOn;
    nullSeparator.replace("\" | \"", "null");
    const Case cases[] = {
        {"missing member", missingNetUp},
        {"number for a flag", wrongType},
        {"text for a flag", textFlag},
        {"unknown separator", plusSeparator},
        {"case name as separator", separatorName},
        {"null separator", nullSeparator},
        {"malformed", QByteArray(kValidAllOn).chopped(1)},
        {"array", "[true,false]"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // A new store for each case, so no earlier document can affect the result.
        Store store;
        store.defaults.setData(kKey, c.json);
        EXPECT_EQ(LabelSettings::load(store.defaults), LabelSettings{}) << c.name;
    }
}

TEST(LabelSettings, ExtraMembersAreIgnoredAndTextValuesAreNotData)
{
    Store store;
    QByteArray extra = kValidAllOn;
    extra.replace("{", "{\"showFanNoise\":true,");
    store.defaults.setData(kKey, extra);
    EXPECT_EQ(LabelSettings::load(store.defaults), fromBits(511, StatSeparator::pipe));

    // The same JSON loaded as data just above; stored as text it yields the defaults.
    store.defaults.setText(kKey, QString::fromUtf8(kValidAllOn));
    EXPECT_EQ(LabelSettings::load(store.defaults), LabelSettings{});
}

// Options added after the first stored form: a file without them reads as before with
// them off; one that has them keeps them, and a wrong type there is still not ours.
TEST(LabelSettings, LaterOptionsAreOptionalButTyped)
{
    Store store;
    store.defaults.setData(kKey, kValidAllOn);
    const LabelSettings old = LabelSettings::load(store.defaults);
    EXPECT_EQ(old, fromBits(511, StatSeparator::pipe));
    EXPECT_FALSE(old.show(Figure::FanSpeed));

    LabelSettings withFan = old;
    withFan.show(Figure::FanSpeed) = true;
    withFan.show(Figure::DiskWrite) = true;
    withFan.save(store.defaults);
    EXPECT_EQ(LabelSettings::load(store.defaults), withFan);

    QByteArray wrongType = kValidAllOn;
    // Unlike the unknown showFanNoise, showFan is a known member, so a number there rejects all
    // nine valid flags as well.
    wrongType.replace("{", "{\"showFan\":1,");
    store.defaults.setData(kKey, wrongType);
    EXPECT_EQ(LabelSettings::load(store.defaults), LabelSettings{});
}
