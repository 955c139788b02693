// The tools page: the "more" pages (only when some entry asks to be listed
// here), the settings section (language, theme, basic and advanced
// configuration, application) and the other section (about). The language
// is chosen right here; every other row opens its page.
pragma ComponentBehavior: Bound

import QtQuick
import Qel
import Qel.Widgets

CommonScaffold {
    id: root

    // The navigation entries listed under "More", and the page of an
    // entry's builder (the shell's table of pages).
    property var moreTools: AppState.moreTools
    property var pageFor: builder => null

    title: Tr.t("tools")

    // The page in a file beside this one, made into a component (owned by
    // this page) only when this page is: naming the pages' types here would
    // load all of them, and what they use, with the shell at start.
    function pageFile(file: string): Component {
        return Qt.createComponent(Qt.resolvedUrl(file), Component.PreferSynchronous, root);
    }

    LanguageChoice {
        id: language
    }

    SettingsList {
        anchors.fill: parent

        ListHeader {
            objectName: "moreHeader"
            width: parent.width
            visible: root.moreTools.length > 0
            isFirst: true
            title: Tr.t("more")
        }
        Repeater {
            model: root.moreTools
            delegate: SettingRow {
                id: entry
                required property var modelData
                objectName: "more_" + entry.modelData.label
                width: parent.width
                glyph: entry.modelData.icon
                title: Tr.t(entry.modelData.label)
                delegate: OpenDelegate {
                    page: root.pageFor(entry.modelData.builder)
                }
            }
        }
        ListHeader {
            objectName: "settingsHeader"
            width: parent.width
            isFirst: root.moreTools.length === 0
            title: Tr.t("settings")
        }
        SettingRow {
            objectName: "localeItem"
            width: parent.width
            glyph: "language"
            title: Tr.t("language")
            subtitle: (L10n.localeName, language.subtitle)
            delegate: OptionsDelegate {
                title: Tr.t("language")
                options: language.options
                value: language.selectedOption
                textBuilder: option => (L10n.localeName, language.optionText(option))
                onChosen: result => language.choose(result)
            }
        }
        SettingRow {
            objectName: "themeItem"
            width: parent.width
            glyph: "style"
            title: Tr.t("theme")
            subtitle: Tr.t("themeDesc")
            delegate: OpenDelegate {
                page: root.pageFile("ThemeView.qml")
            }
        }
        SettingRow {
            objectName: "configItem"
            width: parent.width
            glyph: "edit"
            title: Tr.t("basicConfig")
            subtitle: Tr.t("basicConfigDesc")
            delegate: OpenDelegate {
                page: root.pageFile("../settings/ConfigView.qml")
            }
        }
        SettingRow {
            objectName: "advancedConfigItem"
            width: parent.width
            glyph: "build"
            title: Tr.t("advancedConfig")
            subtitle: Tr.t("advancedConfigDesc")
            delegate: OpenDelegate {
                page: root.pageFile("../settings/AdvancedConfigView.qml")
            }
        }
        SettingRow {
            objectName: "settingItem"
            width: parent.width
            glyph: "settings"
            title: Tr.t("application")
            subtitle: Tr.t("applicationDesc")
            delegate: OpenDelegate {
                page: root.pageFile("ApplicationSettingView.qml")
            }
        }
        ListHeader {
            objectName: "otherHeader"
            width: parent.width
            title: Tr.t("other")
        }
        SettingRow {
            objectName: "infoItem"
            width: parent.width
            glyph: "info"
            title: Tr.t("about")
            delegate: OpenDelegate {
                page: root.pageFile("AboutView.qml")
            }
        }
    }
}
