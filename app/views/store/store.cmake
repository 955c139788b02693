# The store pages: the order list.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/store)
target_sources(App PRIVATE
  views/store/store_page_models.h
)
qt_target_qml_sources(App QML_FILES
  views/store/OrderCard.qml
  views/store/OrderRecordPage.qml
  views/store/PrimaryButton.qml
  views/store/StatusChip.qml
)
