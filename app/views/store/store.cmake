# The store: the plans, the plan detail and the payment pages.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/store)
target_sources(App PRIVATE
  views/store/store_models.cpp
  views/store/store_models.h
)
qt_target_qml_sources(App QML_FILES
  views/store/DetailCard.qml
  views/store/PaymentMethodCard.qml
  views/store/PeriodTile.qml
  views/store/PlanCard.qml
  views/store/PurchaseDetailPage.qml
  views/store/PurchaseHeaderCard.qml
  views/store/PurchasePage.qml
  views/store/PurchasePaymentPage.qml
  views/store/StoreEmptyStatus.qml
  views/store/SummaryRow.qml
)
