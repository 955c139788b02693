import QtQuick
import QtTest
import Qel.TestSupport

TestCase {
    name: "Strict"

    function test_aWarningFails() {
        console.warn("an unexpected warning")
    }

    function test_anExpectedWarningPasses() {
        ignoreWarning("an expected warning")
        console.warn("an expected warning")
    }

    function test_aCriticalFails() {
        Messages.critical("an unexpected critical message")
    }

    function test_aCleanTestPasses() {
        verify(true)
    }
}
