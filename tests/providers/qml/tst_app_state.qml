pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Qel
import Qel.TestSupport

TestCase {
    id: root
    name: "AppStateBindings"

    EngineSettings {
        id: engine
    }

    Item {
        id: probe
        property bool busy: AppState.loading
        property bool mobile: AppState.isMobileView
        property string logLevel: engine.logLevel
        property int columns: AppState.proxiesColumns
    }

    function test_aBindingFollowsASliceWrittenElsewhere() {
        compare(probe.busy, false)
        Driver.setLoading(true)
        compare(probe.busy, true)
        Driver.setLoading(false)
        compare(probe.busy, false)
    }

    function test_aBindingFollowsADerivedState() {
        Driver.setViewWidth(500)
        compare(probe.mobile, true)
        compare(probe.columns, 2)
        Driver.setViewWidth(1000)
        compare(probe.mobile, false)
        compare(probe.columns, 4)
    }

    function test_aViewWritesThroughTheUpdateOperation() {
        engine.logLevel = "silent"
        compare(probe.logLevel, "silent")
        engine.logLevel = "sideways"
        compare(probe.logLevel, "silent")
    }

    Component {
        id: trayReader
        Item {
            property string title: AppState.trayTitle
        }
    }

    function test_aBindingKeepsItsStateAliveOnlyWhileItExists() {
        verify(!Driver.isAlive("trayTitleStateProvider"))
        const reader = createTemporaryObject(trayReader, root)
        verify(reader)
        verify(Driver.isAlive("trayTitleStateProvider"))
        reader.destroy()
        tryVerify(() => !Driver.isAlive("trayTitleStateProvider"))
    }

    function test_aFamilyMemberFollowsItsState() {
        const search = AppState.query("proxies")
        compare(search.value, "")
        verify(AppState.setQuery("proxies", "hk"))
        compare(search.value, "hk")
    }
}
