# The account's pages: the FAQ, the referral page with its QR code and the
# recharge cards.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/account)
target_sources(App PRIVATE
  views/account/account_pages_models.cpp
  views/account/account_pages_models.h
  views/account/qr_code_item.cpp
  views/account/qr_code_item.h
)
qt_target_qml_sources(App QML_FILES
  views/account/FaqCard.qml
  views/account/FaqPage.qml
  views/account/GiftCardPreviewDialog.qml
  views/account/InvitationTextSheet.qml
  views/account/QrOptionsSheet.qml
  views/account/RechargeCardCreatedDialog.qml
  views/account/RechargeCardPage.qml
  views/account/RechargeCardRow.qml
  views/account/RechargeCardSection.qml
  views/account/RefererPage.qml
  views/account/UserInfoContent.qml
)
