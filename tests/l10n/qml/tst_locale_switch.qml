import QtQuick
import QtTest
import Qel.L10n

TestCase {
    id: root

    name: "LocaleSwitch"
    when: windowShown

    // Reading localeName makes the binding follow a change of locale.
    function t(key, args) {
        return L10n.localeName, L10n.tr(key, args === undefined ? [] : args);
    }

    Text {
        id: startLabel
        text: root.t("start")
    }

    Text {
        id: ago
        text: root.t("minutesAgo", [2])
    }

    function test_textFollowsTheLocaleSetting() {
        L10n.load("en");
        compare(startLabel.text, "Start");
        compare(ago.text, "2 minutes ago");
        L10n.load("ru");
        compare(ago.text, "2 минуты назад");
        L10n.load("ja_JP");
        compare(ago.text, "2分前");
        L10n.load("fr_FR");
        compare(startLabel.text, "Start");
        compare(L10n.valueName("purchase"), "purchase");
    }
}
