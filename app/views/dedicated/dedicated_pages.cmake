# The dedicated machine's pages: the buy page and the machine page, the
# renew, refund and terms sheets, and the dialogs they ask.
qt_target_qml_sources(App QML_FILES
  views/dedicated/DedicatedActionRow.qml
  views/dedicated/DedicatedActionsCard.qml
  views/dedicated/DedicatedAddressRow.qml
  views/dedicated/DedicatedAgreeRow.qml
  views/dedicated/DedicatedBreakdownLine.qml
  views/dedicated/DedicatedBuyForm.qml
  views/dedicated/DedicatedBuyHeaderCard.qml
  views/dedicated/DedicatedBuyPage.qml
  views/dedicated/DedicatedChangeIpDialog.qml
  views/dedicated/DedicatedFoundOrderDialog.qml
  views/dedicated/DedicatedIpCard.qml
  views/dedicated/DedicatedMachineContent.qml
  views/dedicated/DedicatedMachineHeader.qml
  views/dedicated/DedicatedMachinePage.qml
  views/dedicated/DedicatedProgressCard.qml
  views/dedicated/DedicatedRefundSheet.qml
  views/dedicated/DedicatedRegionTile.qml
  views/dedicated/DedicatedRenewSheet.qml
  views/dedicated/DedicatedSection.qml
  views/dedicated/DedicatedSheetFrame.qml
  views/dedicated/DedicatedSubmitButton.qml
  views/dedicated/DedicatedTermsSheet.qml
  views/dedicated/DedicatedUsageCard.qml
)
