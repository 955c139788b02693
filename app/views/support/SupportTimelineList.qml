// The conversation, newest at the bottom: one row per timeline item, each
// kind drawn by its own file. Feeds the timeline its width and the page
// its scroll position.
pragma ComponentBehavior: Bound

import QtQuick
import Qt.labs.qmlmodels
import Qel

ListView {
    id: list

    required property SupportChatPageModel page
    // Whether the newest row was in full view when last scrolled.
    property bool atNewest: true

    // Pixels from the newest (bottom) end.
    function newestDistance(): real {
        return list.originY + list.contentHeight - list.contentY - list.height;
    }

    function reportWidth() {
        if (list.width > 0) {
            list.page.timeline.availableWidth = list.width;
        }
    }

    objectName: "support-list"
    verticalLayoutDirection: ListView.BottomToTop
    model: list.page.timeline
    // The width the rows lay out in; none while the list has no width yet
    // (made before its layout sizes it), so that rows are not laid out for
    // a width of nothing and then again.
    onWidthChanged: list.reportWidth()
    Component.onCompleted: list.reportWidth()
    onContentYChanged: {
        const distance = list.newestDistance();
        list.atNewest = distance <= 1;
        list.page.reportScroll(distance, list.contentHeight - list.height);
    }
    // A newest row that changes its height (a message turning failed)
    // stays in full view rather than sliding under the composer. Only when
    // it moved: the height changes with every row the list makes, and
    // placing the list again lays it out again.
    onContentHeightChanged: {
        if (list.atNewest && !list.moving && list.newestDistance() > 1) {
            list.positionViewAtBeginning();
        }
    }
    // One file per kind of row, each taking the row's roles as its
    // required properties.
    delegate: DelegateChooser {
        role: "kind"
        DelegateChoice {
            roleValue: SupportTimelineModel.TimeLabel
            SupportTimeLabel {
                width: list.width
            }
        }
        DelegateChoice {
            roleValue: SupportTimelineModel.SessionEnded
            SupportSessionEndedDivider {
                width: list.width
            }
        }
        DelegateChoice {
            roleValue: SupportTimelineModel.Pending
            SupportPendingBubble {
                width: list.width
                timeline: list.page.timeline
                page: list.page
            }
        }
        DelegateChoice {
            roleValue: SupportTimelineModel.Message
            DelegateChooser {
                role: "isSystem"
                DelegateChoice {
                    roleValue: true
                    SupportSystemMessage {
                        width: list.width
                        timeline: list.page.timeline
                    }
                }
                DelegateChoice {
                    SupportMessageBubble {
                        width: list.width
                        timeline: list.page.timeline
                        page: list.page
                    }
                }
            }
        }
    }
}
