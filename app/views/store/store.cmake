# The store: the plans, the plan detail, the payment and the order list pages.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/store)
target_sources(App PRIVATE
  views/store/store_page_models.cpp
  views/store/store_page_models.h
)
qt_target_qml_sources(App QML_FILES
  views/store/AwaitingPaymentCard.qml
  views/store/DetailCard.qml
  views/store/OrderCard.qml
  views/store/OrderRecordPage.qml
  views/store/PaymentMethodCard.qml
  views/store/PaymentMethodGenericIcon.qml
  views/store/PaymentWebViewPage.qml
  views/store/PeriodTile.qml
  views/store/PlanCard.qml
  views/store/PrimaryButton.qml
  views/store/PurchaseDetailPage.qml
  views/store/PurchaseHeaderCard.qml
  views/store/PurchasePage.qml
  views/store/PurchasePaymentPage.qml
  views/store/StatusChip.qml
  views/store/StoreEmptyStatus.qml
  views/store/SummaryRow.qml
)
