import QtQuick
import QtTest
import Qel.Widgets

TestCase {
    id: root

    name: "LocaleSwitch"
    when: windowShown

    Text {
        id: startLabel
        text: Tr.t("start")
    }

    Text {
        id: ago
        text: Tr.t("minutesAgo", [2])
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
