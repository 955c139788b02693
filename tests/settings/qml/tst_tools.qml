import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

Item {
    id: root
    width: 900
    height: 760

    Component.onCompleted: Controller.updateViewSize(width, height)

    Navigator {
        id: navigator
        anchors.fill: parent
        initialItem: ToolsView {}
    }

    DialogLayer {
        anchors.fill: parent
    }

    Component {
        id: toolsWithMore
        ToolsView {
            moreTools: [{label: "purchase", icon: "shopping_cart", builder: "PurchasePage", keep: false, modes: ["more"]}]
            pageFor: builder => builder === "PurchasePage" ? purchasePage : null
        }
    }
    Component {
        id: purchasePage
        CommonScaffold {
            readonly property string label: "purchase"
            title: "Purchase"
        }
    }
    Component {
        id: advancedPage
        AdvancedConfigView {}
    }
    Component {
        id: applicationPage
        ApplicationSettingView {}
    }
    Component {
        id: configPage
        ConfigView {}
    }

    // The settings as the pages store them.
    ApplicationSettings {
        id: application
    }
    ThemeSettings {
        id: theme
    }
    LanguageChoice {
        id: language
    }

    TestCase {
        name: "ToolsPage"
        when: windowShown

        function cleanup() {
            while (navigator.overlayCount > 0) {
                navigator.back();
            }
            while (navigator.depth > 1) {
                tryVerify(() => !navigator.busy);
                navigator.popPage(undefined);
            }
            tryVerify(() => !navigator.busy);
        }

        function openOptions(row) {
            mouseClick(row);
            tryVerify(() => findChild(Overlay.overlay, "option0") !== null);
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            root.Window.window.update();
            waitForRendering(root);
        }

        function dismissDialog() {
            keyClick(Qt.Key_Escape);
            tryVerify(() => findChild(Overlay.overlay, "option0") === null);
        }

        function test_twoHeadersAndSixRows() {
            const page = navigator.currentItem;
            compare(findChild(page, "moreHeader").visible, false);
            verify(findChild(page, "settingsHeader").visible);
            verify(findChild(page, "otherHeader").visible);
            for (const name of ["localeItem", "themeItem", "configItem", "advancedConfigItem", "settingItem", "infoItem"]) {
                verify(findChild(page, name).visible, name);
            }
            compare(findChild(page, "settingsHeader").title, "Settings");
        }

        function test_languageChoice() {
            const page = navigator.currentItem;
            const row = findChild(page, "localeItem");
            compare(row.subtitle, "Default");

            // A dismissed dialog writes nothing.
            const before = Harness.recordJson("appSetting");
            openOptions(row);
            dismissDialog();
            compare(Harness.recordJson("appSetting"), before);

            // Simplified Chinese relabels the page at once.
            openOptions(row);
            mouseClick(findChild(Overlay.overlay, "option4"));
            tryCompare(language, "locale", "zh_CN");
            tryVerify(() => findChild(page, "settingsHeader").title !== "Settings");
            verify(row.subtitle !== "Simplified Chinese");
            verify(row.subtitle.length > 0);

            // Default stores none.
            tryVerify(() => findChild(Overlay.overlay, "option0") === null);
            openOptions(row);
            mouseClick(findChild(Overlay.overlay, "option0"));
            tryCompare(language, "locale", "");
            tryCompare(findChild(page, "settingsHeader"), "title", "Settings");
            compare(row.subtitle, "Default");
        }

        function test_applicationSwitchesChangeOneFieldEach() {
            mouseClick(findChild(navigator.currentItem, "settingItem"));
            tryVerify(() => navigator.currentItem instanceof ApplicationSettingView && !navigator.busy);
            const page = navigator.currentItem;
            tryVerify(() => page.visible);
            for (const field of ["minimizeOnExit", "autoLaunch", "silentLaunch", "autoRun", "isAnimateToPage", "openLogs",
                                 "closeConnections", "onlyStatisticsProxy", "autoCheckUpdate"]) {
                const before = JSON.parse(Harness.recordJson("appSetting"));
                mouseClick(findChild(page, field + "Item"));
                const after = JSON.parse(Harness.recordJson("appSetting"));
                const changed = Object.keys(after).filter(key => JSON.stringify(after[key]) !== JSON.stringify(before[key]));
                compare(changed, [field], field);
                mouseClick(findChild(page, field + "Item"));
                compare(JSON.parse(Harness.recordJson("appSetting")), before, field);
            }
        }

        function openFromTools(rowName, title) {
            // A closing dialog still takes the click.
            tryVerify(() => findChild(Overlay.overlay, "option0") === null);
            mouseClick(findChild(navigator.currentItem, rowName));
            tryVerify(() => navigator.depth === 2 && navigator.currentItem.title === title && !navigator.busy);
            const page = navigator.currentItem;
            tryVerify(() => page.visible);
            return page;
        }

        // The manual check runs whatever the automatic checks say, and tells
        // its outcome in one message with only OK; the loading bar stays
        // until the message is closed. Stopped checks tell nothing.
        function test_aboutChecksForUpdatesByHand_data() {
            return [
                {tag: "upToDate", autoCheckUpdate: true, outcome: "upToDate", text: "Already up to date"},
                {tag: "autoChecksOff", autoCheckUpdate: false, outcome: "upToDate", text: "Already up to date"},
                {tag: "failing", autoCheckUpdate: true, outcome: "failing",
                 text: "Failed to fetch update info, please try again later"},
                {tag: "stopped", autoCheckUpdate: true, outcome: "stopped", text: ""},
            ];
        }

        function test_aboutChecksForUpdatesByHand(data) {
            // The application has finished starting, so outcomes are shown.
            Harness.setGroups(false);
            Harness.setUpdateChecksStopped(data.outcome === "stopped");
            Harness.answerUpToDate();
            if (data.outcome === "failing") {
                Harness.failUpdateChecks();
            }
            application.autoCheckUpdate = data.autoCheckUpdate;
            const page = openFromTools("infoItem", "About");
            compare(findChild(page, "version").text, "1.0.0");
            const shown = Harness.updateMessages.length;
            mouseClick(findChild(page, "checkUpdateItem"));
            if (data.text === "") {
                tryCompare(AppState, "loading", false);
                compare(Harness.updateMessages.length, shown);
                compare(Root.dialogOpen, false);
            } else {
                tryCompare(Harness.updateMessages, "length", shown + 1);
                compare(Harness.updateMessages[shown], data.text);
                const dialog = Harness.dialogNamed("updateMessageDialog");
                tryCompare(dialog, "opened", true);
                compare(dialog.title, "Check for updates");
                const second = findChild(dialog.footer, "updateSecond");
                compare(second.visible, false);
                verify(AppState.loading);
                mouseClick(findChild(dialog.footer, "updateConfirm"));
                tryCompare(dialog, "visible", false);
                tryCompare(AppState, "loading", false);
            }
            Harness.setUpdateChecksStopped(false);
            application.autoCheckUpdate = true;
        }

        function test_textScaleSliderEnds() {
            const page = openFromTools("themeItem", "Theme");
            const item = findChild(page, "textScaleItem");
            const slider = findChild(page, "scaleSlider");
            const text = findChild(page, "scaleText");
            const before = {enable: theme.textScaleEnabled, scale: theme.textScale};
            if (before.enable !== true) {
                mouseClick(item);
            }
            tryCompare(theme, "textScaleEnabled", true);
            const middle = slider.height / 2;
            for (const end of [{x: -40, scale: 0.8, text: "80%"}, {x: slider.width + 40, scale: 1.4, text: "140%"}]) {
                mousePress(slider, slider.width / 2, middle);
                mouseMove(slider, (slider.width / 2 + end.x) / 2, middle);
                mouseMove(slider, end.x, middle);
                mouseRelease(slider, end.x, middle);
                tryCompare(text, "text", end.text);
                compare(theme.textScale, end.scale);
            }
            // Turning scaling off keeps the stored scale.
            mouseClick(item);
            tryCompare(theme, "textScaleEnabled", false);
            compare(theme.textScale, 1.4);
            theme.textScaleEnabled = before.enable;
            theme.textScale = before.scale;
        }

        function test_moreRowsOpenTheirPages() {
            const page = navigator.pushPage(toolsWithMore, {});
            tryVerify(() => !navigator.busy && page.visible);
            verify(findChild(page, "moreHeader").visible);
            mouseClick(findChild(page, "more_purchase"));
            tryVerify(() => navigator.depth === 3 && !navigator.busy);
            compare(navigator.currentItem.label, "purchase");
        }

        // Hairlines part neighbouring rows of a section; none after a header.
        function test_rowsArePartedByDividers_data() {
            return [
                {tag: "tools", page: null, lines: 4},
                {tag: "advanced", page: advancedPage, lines: 3},
                {tag: "application", page: applicationPage, lines: 8},
                {tag: "config", page: configPage, lines: 12},
            ];
        }

        function test_rowsArePartedByDividers(data) {
            let page = navigator.currentItem;
            if (data.page !== null) {
                page = navigator.pushPage(data.page, {});
                tryVerify(() => !navigator.busy && page.visible);
            }
            compare(findChild(page, "rowDividers").lines.length, data.lines);
        }

        // After a switch to dark and back, the mode chips and the colour
        // swatches show the colours of the scheme in force, as a card made
        // now would.
        function test_themeColoursFollowALiveSwitch() {
            const page = openFromTools("themeItem", "Theme");
            const before = JSON.parse(Harness.recordJson("themeProps")).themeMode;
            for (const mode of ["dark", "light"]) {
                mouseClick(findChild(page, "mode_" + mode));
                tryVerify(() => JSON.parse(Harness.recordJson("themeProps")).themeMode === mode);
                Harness.setDark(mode === "dark");
                compare(Theme.isDark, mode === "dark");
                for (const name of ["mode_system", "mode_light", "mode_dark"]) {
                    const chip = findChild(page, name);
                    tryVerify(() => chip.isSelected === (name === "mode_" + mode));
                    compare(chip.background.color.toString(),
                            KitRules.cardBackground(Theme, false, chip.isSelected).toString(), mode + " " + name);
                    compare(chip.foreground.toString(), KitRules.cardForeground(Theme, false, chip.isSelected).toString(),
                            mode + " " + name);
                }
                const swatch = findChild(findChild(page, "colorCell0"), "schemeCard");
                verify(swatch.colors.isDark === (mode === "dark"));
                compare(swatch.background.color.toString(),
                        KitRules.cardBackground(swatch.colors, false, swatch.isSelected).toString(), mode + " swatch");
            }
            theme.themeMode = before;
            Harness.setDark(false);
        }

        // A colour picked without alpha is stored opaque at the end of the
        // list; the same colour again is refused with a notice.
        function test_anAddedColourIsOpaque() {
            const page = openFromTools("themeItem", "Theme");
            const before = JSON.parse(Harness.recordJson("themeProps")).primaryColors;
            for (const alpha of [0, 0.5]) {
                mouseClick(findChild(page, "addColor"));
                tryVerify(() => findChild(Overlay.overlay, "palette") !== null);
                root.Window.window.update();
                waitForRendering(root);
                findChild(Overlay.overlay, "palette").color = Qt.rgba(0.2, 0.4, 0.6, alpha);
                compare(findChild(Overlay.overlay, "preview").text, "#336699");
                const notices = Harness.notices.length;
                mouseClick(findChild(Overlay.overlay, "confirm"));
                tryVerify(() => findChild(Overlay.overlay, "palette") === null);
                const colors = JSON.parse(Harness.recordJson("themeProps")).primaryColors;
                compare(colors, before.concat([0xFF336699]));
                if (alpha > 0) {
                    tryVerify(() => Harness.notices.slice(notices).some(text => text.endsWith(" already exists")));
                }
            }
            mouseClick(findChild(page, "colorReset"));
            tryVerify(() => findChild(Overlay.overlay, "confirm") !== null);
            root.Window.window.update();
            waitForRendering(root);
            mouseClick(findChild(Overlay.overlay, "confirm"));
            tryCompare(page.colors, "isDefault", true);
        }
    }
}
