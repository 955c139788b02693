# The dedicated IP views: the purchase page's dedicated tab with its cards,
# the shared chips, bars, steps and flags, and the pages' models. The
# flags (tools/flags/gen_flags.py) are compiled in.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/dedicated)
target_sources(App PRIVATE
  views/dedicated/dedicated_flag.cpp
  views/dedicated/dedicated_flag.h
  views/dedicated/dedicated_page_models.cpp
  views/dedicated/dedicated_page_models.h
  views/dedicated/dedicated_tone_colors.cpp
  views/dedicated/dedicated_tone_colors.h
  views/dedicated/dedicated_view_enums.h
)
qt_target_qml_sources(App QML_FILES
  views/dedicated/DedicatedAboutCard.qml
  views/dedicated/DedicatedFlag.qml
  views/dedicated/DedicatedGrid.qml
  views/dedicated/DedicatedLoadError.qml
  views/dedicated/DedicatedLoginCard.qml
  views/dedicated/DedicatedMachineCard.qml
  views/dedicated/DedicatedOfferCard.qml
  views/dedicated/DedicatedPendingOrdersRow.qml
  views/dedicated/DedicatedPeriodPicker.qml
  views/dedicated/DedicatedPeriodTile.qml
  views/dedicated/DedicatedProvisionSteps.qml
  views/dedicated/DedicatedReasonBox.qml
  views/dedicated/DedicatedRecommendBadge.qml
  views/dedicated/DedicatedSectionHeader.qml
  views/dedicated/DedicatedStageBar.qml
  views/dedicated/DedicatedStatusChip.qml
  views/dedicated/DedicatedStepRow.qml
  views/dedicated/DedicatedTab.qml
  views/dedicated/DedicatedUsageBar.qml
)
set(_qel_flag_codes ae au br ca ch cl de es fr gb hk id ie in it jp kr mx my nl pl se sg tw us za)
set(_qel_flag_files)
foreach(_code IN LISTS _qel_flag_codes)
  list(APPEND _qel_flag_files ${PROJECT_SOURCE_DIR}/assets/flags/${_code}.svg)
endforeach()
qt_add_resources(App "dedicated_flags"
  PREFIX "/"
  BASE ${PROJECT_SOURCE_DIR}
  FILES ${_qel_flag_files}
)
