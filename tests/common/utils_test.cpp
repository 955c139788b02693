#include "common/utils.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "common/byte_chunk_converter.h"
#include "common/process_instance.h"
#include "common/random_source.h"
#include "common/validators.h"
#include "task_runner.h"
#include "virtual_scheduler.h"

using namespace Qt::StringLiterals;
using common::Utils;
using testing_support::ScopedVirtualTime;

namespace {

class ScopedRandom
{
public:
    explicit ScopedRandom(std::uint64_t seed) : _source(seed) { }

private:
    common::SeededRandomSource _source;
    common::ScopedInstance<common::RandomSource> _installed{_source};
};

// Always answers the highest value, so every random bit is set.
class AllOnesRandom final : public common::RandomSource
{
public:
    [[nodiscard]] std::uint32_t bounded(std::uint32_t bound) override { return bound == 0 ? 0 : bound - 1; }
};

} // namespace

TEST(Utils, idIsTheTimeInMicrosecondsThenEightLetters)
{
    ScopedVirtualTime time;
    ScopedRandom random(7);
    const QString id = Utils::id();
    static const QRegularExpression shape(u"^(\\d+)([a-z]{8})$"_s);
    const auto match = shape.match(id);
    ASSERT_TRUE(match.hasMatch()) << id.toStdString();
    // The virtual clock starts at 2026-01-01T00:00:00Z.
    EXPECT_EQ(match.captured(1), u"1767225600000000"_s);
    EXPECT_NE(Utils::id(), id);

    AllOnesRandom ones;
    const common::ScopedInstance onesInstalled{ones};
    EXPECT_TRUE(Utils::id().endsWith(u"zzzzzzzz"_s));
}

TEST(Utils, uuidV4HasTheVersionAndVariantBits)
{
    static const QRegularExpression shape(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString uuid = Utils::uuidV4();
        ASSERT_TRUE(shape.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 2000);

    AllOnesRandom ones;
    const common::ScopedInstance onesInstalled{ones};
    EXPECT_EQ(Utils::uuidV4(), u"ffffffff-ffff-4fff-bfff-ffffffffffff"_s);
}

TEST(Utils, getLocaleForStringSplitsAtUnderscores)
{
    struct Case
    {
        std::optional<QString> text;
        std::optional<common::LocaleCode> expected;
    };
    const Case cases[] = {
        {u"zh_Hans_CN"_s, common::LocaleCode{u"zh"_s, u"Hans"_s, u"CN"_s}},
        {u"en"_s, common::LocaleCode{u"en"_s, {}, {}}},
        {u"zh_CN"_s, common::LocaleCode{u"zh"_s, {}, u"CN"_s}},
        {u"a_b_c_d"_s, std::nullopt},
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Utils::getLocaleForString(c.text), c.expected) << c.text.value_or(u"<null>"_s).toStdString();
    }

    const QLocale locale = common::LocaleCode{u"zh"_s, u"Hans"_s, u"CN"_s}.toLocale();
    EXPECT_EQ(locale.language(), QLocale::Chinese);
    EXPECT_EQ(locale.script(), QLocale::SimplifiedHanScript);
    EXPECT_EQ(locale.territory(), QLocale::China);
    EXPECT_EQ(common::LocaleCode({u"ja"_s, {}, {}}).toLocale().language(), QLocale::Japanese);
}

TEST(Utils, pickLocalIpAddressPrefersWifiThenIpv4)
{
    const auto address = [](const char *text) { return QHostAddress(QString::fromLatin1(text)); };
    struct Case
    {
        const char *name;
        QList<common::InterfaceAddresses> interfaces;
        const char *expected;
    };
    const Case cases[] = {
        {"noInterfaces", {}, ""},
        {"onlyLoopbackAndLinkLocal",
         {{u"lo"_s, {address("127.0.0.1"), address("::1")}},
          {u"enp3s0"_s, {address("fe80::1"), address("169.254.3.4")}}},
         ""},
        {"wifiBeatsWiredListedFirst",
         {{u"enp3s0"_s, {address("192.168.1.20")}}, {u"wlan0"_s, {address("10.0.0.5")}}},
         "10.0.0.5"},
        {"en0AndEth0CountAsWifi",
         {{u"docker0"_s, {address("172.17.0.1")}}, {u"eth0"_s, {address("10.1.1.1")}}},
         "10.1.1.1"},
        {"wifiNameIgnoresCase",
         {{u"utun3"_s, {address("10.8.0.2")}}, {u"Wi-Fi"_s, {address("192.168.0.9")}}},
         "192.168.0.9"},
        {"anInterfaceWithIpv4BeatsOneWithout",
         {{u"tun0"_s, {address("2001:db8::2")}}, {u"enp3s0"_s, {address("192.168.1.20")}}},
         "192.168.1.20"},
        {"ipv4FirstWithinTheInterface",
         {{u"wlan0"_s, {address("2001:db8::5"), address("192.168.1.7")}}},
         "192.168.1.7"},
        {"wifiWithoutAddressesIsSkipped",
         {{u"wlan0"_s, {address("fe80::2")}}, {u"enp3s0"_s, {address("2001:db8::9")}}},
         "2001:db8::9"},
        {"wifiWithOnlyIpv6StillBeatsWiredIpv4",
         {{u"enp3s0"_s, {address("192.168.1.20")}}, {u"wlan0"_s, {address("2001:db8::7")}}},
         "2001:db8::7"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Utils::pickLocalIpAddress(c.interfaces), QString::fromLatin1(c.expected)) << c.name;
    }

    // The machine's own answer is empty or a usable address.
    const QString own = Utils::getLocalIpAddress();
    if (!own.isEmpty()) {
        const QHostAddress parsed(own);
        EXPECT_FALSE(parsed.isNull()) << own.toStdString();
        EXPECT_FALSE(parsed.isLoopback());
        EXPECT_FALSE(parsed.isLinkLocal());
    }
}

TEST(Utils, getFileNameForDispositionReadsTheParameters)
{
    struct Case
    {
        std::optional<QString> header;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {u"attachment"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"attachment; filename=profile.yaml"_s, u"profile.yaml"_s},
        {u"attachment; filename=\"my profile.yaml\""_s, u"my profile.yaml"_s},
        {u"attachment; filename=\"semi;colon \\\"q\\\".yaml\"; size=3"_s, u"semi;colon \"q\".yaml"_s},
        {u"attachment; filename*=UTF-8''my%20profile.yaml"_s, u"my profile.yaml"_s},
        {u"attachment; filename*=UTF-8''%E6%9C%BA%E5%9C%BA.yaml; filename=fallback.yaml"_s, u"机场.yaml"_s},
        {u"attachment; filename=fallback.yaml; filename*=UTF-8''real.yaml"_s, u"real.yaml"_s},
        {u"attachment; filename*=no-quotes.yaml; filename=plain.yaml"_s, u"plain.yaml"_s},
        {u"attachment; FileName=Upper.yaml"_s, u"Upper.yaml"_s},
        {u"attachment; filename="_s, std::nullopt},
        {u"attachment; name=x"_s, std::nullopt},
        {u"inline;filename=a.yaml"_s, u"a.yaml"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Utils::getFileNameForDisposition(c.header), c.expected)
            << (c.header ? c.header->toStdString() : std::string("<null>"));
    }
}

TEST(Utils, getOverwriteLabelRaisesOnlyATrailingNumber)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Office", "Office(1)"},
        {"Office(1)", "Office(2)"},
        {"Office(9)", "Office(10)"},
        {"Office(99)", "Office(100)"},
        {"Office(100)", "Office(101)"},
        {"(3)", "(4)"},
        {"A(1) B", "A(1) B(1)"},
        {"Office(x)", "Office(x)(1)"},
        {"Office()", "Office()(1)"},
        {"Office(007)", "Office(8)"},
        {"Office(99999999999999999999)", "Office(100000000000000000000)"},
        {"Office(1)\n", "Office(1)\n(1)"},
        {"", "(1)"},
    };
    for (const auto &[label, expected] : cases) {
        EXPECT_EQ(Utils::getOverwriteLabel(QString::fromUtf8(label)), QString::fromUtf8(expected)) << label;
    }
}

TEST(Utils, closeWindowShortcutAndHandleWatch)
{
    const common::SingleActivator activator = Utils::controlSingleActivator();
    EXPECT_EQ(activator.key, Qt::Key_W);
    EXPECT_EQ(activator.modifier, KeyboardModifier::meta);
    EXPECT_EQ(activator.qtModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier));
    EXPECT_EQ(activator.sequenceText(), u"Ctrl+W"_s);

    EXPECT_EQ(Utils::handleWatch([] { return 42; }), 42);
    const auto outcome =
        testing_support::runTask(Utils::handleWatch([]() -> QCoro::Task<QString> { co_return u"reply"_s; }));
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value, u"reply"_s);
}

TEST(Validators, isValidEmail)
{
    const std::pair<const char *, bool> cases[] = {
        {"user@example.com", true},
        {"  user.name+tag@mail.example.co  ", true},
        {"\tuser@example.io\n", true},
        {"user@example.x-1", true},
        {"user@examplecom", false}, // no point after the "@" part
        {"user@@example.com", false}, // two "@" in a row
        {"user@example.c", false}, // one-letter top-level part
        {"user@example.1com", false}, // top-level part starts with a digit
        {"user name@example.com", false},
        {"@example.com", false},
        {"user@", false},
        {"", false},
        {"user@example.com\nx@y.zz", false},
        {"a@b@c.com", false},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(common::isValidEmail(QString::fromUtf8(text)), expected) << text;
    }
}

TEST(ByteChunkConverter, passesChunksOnAsIntegerCopiesAndCloses)
{
    QList<QList<int>> received;
    bool closed = false;
    auto downstream = std::make_shared<common::CallbackSink<QList<int>>>(
        [&](const QList<int> &chunk) { received.append(chunk); }, [&] { closed = true; });
    auto sink = common::ByteChunkConverter::startChunkedConversion(downstream);

    QByteArray chunk("\x00\x7f\x80\xff{", 5);
    sink->add(chunk);
    chunk[0] = 'x'; // the integers are a copy, not a view
    sink->add(QByteArray());
    sink->add(QByteArray("\n"));
    EXPECT_FALSE(closed);
    sink->close();

    EXPECT_EQ(received, (QList<QList<int>>{{0, 127, 128, 255, 123}, {}, {10}}));
    EXPECT_TRUE(closed);
}
