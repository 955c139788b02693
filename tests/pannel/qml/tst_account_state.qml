pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Qel.Account

TestCase {
    id: root
    name: "AccountStateBindings"

    Item {
        id: probe
        property bool subscribed: AccountState.hasSubscription
        property bool busy: AccountState.subscriptionLoading
        property string planName: AccountState.hasSubscription ? AccountState.subscription.plan.name : ""
        property bool hasToken: AccountState.subscription.token !== undefined
        property int usability: AccountState.usability
        property string email: AccountState.hasUserInfo ? AccountState.userInfo.email : ""
    }

    function init() {
        Driver.clear()
        Driver.setSubscriptionLoading(false)
    }

    function test_aSubscriptionShowsWithoutItsToken() {
        compare(probe.subscribed, false)
        compare(probe.usability, AccountState.NoSubscription)
        Driver.setSubscription(3600, 0, 0)
        compare(probe.subscribed, true)
        compare(probe.planName, "Gold")
        compare(probe.hasToken, false)
        compare(probe.usability, AccountState.Usable)
        Driver.clear()
        compare(probe.subscribed, false)
        compare(probe.planName, "")
    }

    function test_usabilityFollowsTrafficBeforeExpiry() {
        Driver.setSubscription(-1, 0, 0)
        compare(probe.usability, AccountState.Expired)
        Driver.setSubscription(-1, 10, 10)
        compare(probe.usability, AccountState.TrafficExhausted)
    }

    function test_theLoadingFlagFollowsTheState() {
        Driver.setSubscriptionLoading(true)
        compare(probe.busy, true)
        Driver.setSubscriptionLoading(false)
        compare(probe.busy, false)
    }

    function test_loadingTheCacheFillsTheUserInfo() {
        Driver.cacheUserInfo("user@example.com")
        AccountState.loadUserInfo()
        tryCompare(probe, "email", "user@example.com")
        compare(AccountState.userInfo.balance, 1250)
        compare(AccountState.userInfoLoading, false)
    }
}
