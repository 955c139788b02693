import QtQuick
import QtQuick.Controls
import QtTest
import Qel
import Qel.Widgets
import Qel.TestSupport

// The update flow's dialogs in the running application: the real dialog
// host on the root's queue, the scripted update API and packages from a
// loopback server.
Item {
    id: root
    width: 800
    height: 600

    DialogLayer {
        anchors.fill: parent
    }

    TestCase {
        name: "UpdateDialogs"
        when: windowShown

        // The item of that name below `item`, through the visual tree.
        function itemNamed(item, name) {
            if (item === null) {
                return null;
            }
            if (item.objectName === name) {
                return item;
            }
            for (let i = 0; i < item.children.length; ++i) {
                const found = itemNamed(item.children[i], name);
                if (found !== null) {
                    return found;
                }
            }
            return null;
        }

        function message() {
            return Harness.dialogNamed("updateMessageDialog");
        }
        function progress() {
            return Harness.dialogNamed("updateProgressDialog");
        }
        function button(name) {
            return itemNamed(message().footer, name);
        }
        // Waits for the update message with this text and checks its buttons
        // (the second one "" when it has none).
        function expectMessage(text, confirm, second) {
            tryVerify(() => Root.dialogForUpdate && Root.dialogText === text, 10000,
                      "message " + text + ", shown: " + Root.dialogText);
            tryCompare(message(), "opened", true);
            // Clicks land where the laid-out buttons are drawn.
            waitForItemPolished(message().contentItem);
            // waitForRendering waits for the next frame, and a window draws one only
            // when something asks for it: asked for here, it comes at once.
            message().footer.Window.window.update();
            waitForRendering(message().footer);
            compare(button("updateConfirm").text, confirm);
            compare(button("updateSecond").visible, second !== "");
            if (second !== "") {
                compare(button("updateSecond").text, second);
            }
        }
        function clickBackdrop() {
            mouseClick(root, 4, 4);
        }
        function expectNoMessage() {
            tryCompare(Root, "dialogOpen", false);
            tryVerify(() => !message().visible);
        }
        // Whether the update log holds `text` since the test began.
        property int logMark: 0
        function logged(text) {
            return Harness.updateLog().slice(logMark).indexOf(text) >= 0;
        }
        // Answers the prompt of `build` with Update now and waits for the
        // progress dialog.
        function updateNow() {
            mouseClick(button("updateConfirm"));
            tryVerify(() => progress() !== null, 10000);
        }

        function init() {
            logMark = Harness.updateLog().length;
            Harness.setUpdateChecksStopped(false);
            Harness.setInstallation("");
        }

        function cleanup() {
            while (Root.dialogOpen) {
                Root.dismissDialog();
            }
            tryVerify(() => !message().visible);
            tryVerify(() => progress() === null, 10000);
        }

        function test_anOptionalPromptPutOffIsNotShownAgainByAutomaticChecks() {
            Harness.offerUpdate({build: 101, notes: "Faster start"});
            Harness.checkForUpdates(false);
            expectMessage("Faster start", "Update now", "Later");
            compare(Root.dialogTitle, "Discover the new version");
            compare(itemNamed(message().contentItem, "updateHeading").text, "2.0 (101)");
            verify(!itemNamed(message().contentItem, "updateWarning").visible);
            clickBackdrop();
            expectNoMessage();
            tryVerify(() => logged("prompt build=101 -> dismissed"));
            verify(logged("dismissed build=101 for this session (backdrop/back)"));

            const shown = Harness.updateMessages.length;
            Harness.checkForUpdates(false);
            tryVerify(() => logged("check(auto) -> deferredByUser build=101"));
            compare(Harness.updateMessages.length, shown);
            compare(Root.dialogOpen, false);
        }

        function test_aPromptOpensOnItsMainActionAndKeepsItsTextsWhileItCloses() {
            Harness.offerUpdate({build: 121, notes: "Keys first"});
            Harness.checkForUpdates(false);
            expectMessage("Keys first", "Update now", "Later");
            // The main action has the keyboard, not Later.
            tryVerify(() => button("updateConfirm").activeFocus);
            verify(!button("updateSecond").activeFocus);
            // Closed by the root, the box keeps what it showed while it fades.
            Root.dismissDialog();
            compare(message().title, "Discover the new version");
            compare(itemNamed(message().contentItem, "updateText").text, "Keys first");
            compare(itemNamed(message().contentItem, "updateHeading").text, "2.0 (121)");
            compare(button("updateConfirm").text, "Update now");
            expectNoMessage();
        }

        function test_aMandatoryPromptWithALinkStaysUntilAnsweredAndItsSecondButtonOpensTheLink() {
            Harness.offerUpdate({build: 102, mandatory: true, fallbackUrl: "https://downloads.test/Qel", notes: "Notes"});
            Harness.checkForUpdates(false);
            expectMessage("Notes", "Update now", "Re-download and install");
            const warning = itemNamed(message().contentItem, "updateWarning");
            verify(warning.visible);
            compare(warning.text, "This version is too old and must be updated to continue\n");
            compare(warning.color, Root.theme.error);
            clickBackdrop();
            keyClick(Qt.Key_Escape);
            verify(message().opened);
            compare(Root.dialogText, "Notes");
            const opened = Harness.openedUrls.length;
            mouseClick(button("updateSecond"));
            expectNoMessage();
            compare(Harness.openedUrls.length, opened + 1);
            compare(Harness.openedUrls[opened], "https://downloads.test/Qel");
            tryVerify(() => logged("prompt build=102 -> later"));
            verify(!logged("dismissed build=102"));
        }

        function test_aMandatoryPromptWithoutALinkCanBeCancelled() {
            Harness.offerUpdate({build: 103, mandatory: true, package: "noLink", notes: "Notes"});
            Harness.checkForUpdates(false);
            expectMessage("Notes", "Update now", "Cancel");
            const opened = Harness.openedUrls.length;
            mouseClick(button("updateSecond"));
            expectNoMessage();
            tryVerify(() => logged("prompt build=103 -> dismissed"));
            verify(!logged("dismissed build=103"));
            compare(Harness.openedUrls.length, opened);
        }

        function test_theProgressDialogShowsTheBarAndTheStatusLine_data() {
            return [
                {tag: "prepared", state: "", received: 0, total: 0, indeterminate: true, status: "Preparing download…"},
                {tag: "half", state: "downloading", received: 1536, total: 3072, indeterminate: false, value: 0.5,
                 status: "1.5 KB / 3 KB"},
                {tag: "noTotal", state: "downloading", received: 5242880, total: 0, indeterminate: true,
                 status: "5 MB"},
                {tag: "verifying", state: "verifying", received: 0, total: 0, indeterminate: true,
                 status: "Verifying update package"},
            ];
        }

        function test_theProgressDialogShowsTheBarAndTheStatusLine(data) {
            Harness.showProgress(false);
            const dialog = progress();
            verify(dialog !== null);
            tryCompare(dialog, "opened", true);
            compare(dialog.title, "Downloading update");
            compare(itemNamed(dialog.contentItem, "versionLabel").text, "2.0 (101)");
            if (data.state !== "") {
                Harness.setProgress(data.state, data.received, data.total);
            }
            const bar = itemNamed(dialog.contentItem, "progressBar");
            compare(bar.indeterminate, data.indeterminate);
            if (!data.indeterminate) {
                compare(bar.value, data.value);
            }
            compare(itemNamed(dialog.contentItem, "statusLine").text, data.status);
            Harness.setProgress("ready", 0, 0);
            tryCompare(Harness, "progressClosed", true);
        }

        function test_theProgressDialogClosesOnlyOnAFinalState() {
            Harness.showProgress(false);
            const dialog = progress();
            tryCompare(dialog, "opened", true);
            clickBackdrop();
            keyClick(Qt.Key_Escape);
            const cancels = Harness.progressCancels;
            mouseClick(itemNamed(dialog.footer, "cancel"));
            compare(Harness.progressCancels, cancels + 1);
            verify(dialog.opened);
            compare(Harness.progressClosed, false);
            Harness.setProgress("failed", 0, 0);
            tryCompare(Harness, "progressClosed", true);
            tryVerify(() => progress() === null);
        }

        function test_aStateAlreadyFinalClosesTheDialogAfterItsFirstFrame() {
            Harness.showProgress(true);
            verify(progress() !== null);
            tryCompare(Harness, "progressClosed", true);
            tryVerify(() => progress() === null);
        }

        function test_cancelKeepsTheDialogUntilTheDownloadEndsThenTheMandatoryPromptReturns() {
            Harness.offerUpdate({build: 104, mandatory: true, package: "stall", notes: "Stalls"});
            Harness.checkForUpdates(true);
            expectMessage("Stalls", "Update now", "Re-download and install");
            updateNow();
            const dialog = progress();
            const status = itemNamed(dialog.contentItem, "statusLine");
            tryVerify(() => status.text.indexOf(" / 3 KB") > 0, 10000, status.text);
            // The dialog stays until the download reports its cancelled end
            // (shown on its own in test_theProgressDialogClosesOnlyOnAFinalState).
            mouseClick(itemNamed(dialog.footer, "cancel"));
            expectMessage("Stalls", "Update now", "Re-download and install");
            verify(progress() === null);
            verify(logged("download -> UpdateFlowFailed"));
            verify(!logged("download failed"));
        }

        function test_aFailedDownloadShowsItsReasonAndRetries_data() {
            return [
                {tag: "network", build: 105, package: "dropped", reason: "Network error or download interrupted",
                 name: "network"},
                {tag: "notFound", build: 130, package: "missing", reason: "Network error or download interrupted",
                 name: "network"},
                {tag: "digest", build: 106, package: "corrupt", reason: "Update package verification failed",
                 name: "hashMismatch"},
                {tag: "signature", build: 107, package: "badSignature", reason: "Update package verification failed",
                 name: "signatureInvalid"},
            ];
        }

        function test_aFailedDownloadShowsItsReasonAndRetries(data) {
            Harness.offerUpdate({build: data.build, package: data.package, notes: "Fails"});
            Harness.checkForUpdates(true);
            expectMessage("Fails", "Update now", "Later");
            updateNow();
            const failed = "Automatic update failed. Your current version is not affected\n" + data.reason;
            expectMessage(failed, "Retry", "Re-download and install");
            verify(logged("download failed: " + data.name + " (manualExit=true)"));
            // Retry downloads the same release again, which fails again.
            const shown = Harness.updateMessages.length;
            mouseClick(button("updateConfirm"));
            tryVerify(() => Harness.updateMessages.length > shown, 20000);
            expectMessage(failed, "Retry", "Re-download and install");
            const opened = Harness.openedUrls.length;
            mouseClick(button("updateSecond"));
            expectNoMessage();
            compare(Harness.openedUrls.length, opened + 1);
        }

        function test_theInstallPromptLeadsToTheManualOrTheFailureDialog_data() {
            return [
                {tag: "readOnly", installation: "readOnly", build: 108,
                 text: "The install location is not writable, so the app cannot be replaced automatically. The verified update package can be installed manually: open its folder and drag the new version into Applications.",
                 confirm: "Open folder"},
                {tag: "noInstaller", installation: "bundle", build: 109,
                 text: "Could not start the installer. Retry, or use re-download and install.", confirm: "OK"},
            ];
        }

        function test_theInstallPromptLeadsToTheManualOrTheFailureDialog(data) {
            Harness.setInstallation(data.installation);
            Harness.offerUpdate({build: data.build, notes: "Ready"});
            Harness.checkForUpdates(true);
            expectMessage("Ready", "Update now", "Later");
            updateNow();
            expectMessage("Update package downloaded and verified", "Install and restart", "Cancel");
            mouseClick(button("updateConfirm"));
            expectMessage(data.text, data.confirm, "Cancel");
            const opened = Harness.openedUrls.length;
            mouseClick(button("updateConfirm"));
            expectNoMessage();
            if (data.installation === "readOnly") {
                compare(Harness.openedUrls.length, opened + 1);
                const folder = Harness.openedUrls[opened];
                verify(folder.startsWith("file:///"), folder);
                verify(folder.indexOf("/updates/") > 0, folder);
            } else {
                compare(Harness.openedUrls.length, opened);
            }
            compare(Harness.exitsForUpdate, 0);
        }

        function test_theInstallersReportIsShownAtStart_data() {
            return [
                {tag: "rolledBack", status: "unhealthy_rolled_back", build: 110,
                 text: "Automatic update failed. Your current version is not affected"},
                {tag: "reinstall", status: "reinstall_required", build: 111,
                 text: "The last automatic update could not complete (your current install requires a one-time manual update). Please re-download and install the latest version; automatic updates will work afterward."},
            ];
        }

        function test_theInstallersReportIsShownAtStart(data) {
            Harness.offerUpdate({build: data.build, fallbackUrl: "https://downloads.test/Qel"});
            Harness.reportUpdaterResult(data.status, data.build);
            expectMessage(data.text, "Re-download and install", "Cancel");
            verify(logged("updater last result: " + data.status + " (build " + data.build + ")"));
            const opened = Harness.openedUrls.length;
            mouseClick(button("updateConfirm"));
            expectNoMessage();
            compare(Harness.openedUrls[opened], "https://downloads.test/Qel");
            if (data.status === "unhealthy_rolled_back") {
                const prefs = JSON.parse(Harness.updaterPrefs());
                compare(prefs.skipped_build, data.build);
                compare(prefs.failure_cooldown_build, data.build);
            }

            // Without a link the report has only OK.
            Harness.answerUpToDate();
            Harness.reportUpdaterResult(data.status, data.build);
            expectMessage(data.text, "OK", "");
            mouseClick(button("updateConfirm"));
            expectNoMessage();
        }
    }
}
