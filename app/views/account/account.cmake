# The account entry: the sign-in form, registration, password reset, the
# shell's account page gate and the sign-in page of the dedicated tab.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/account)
target_sources(App PRIVATE
  views/account/account_page_models.h
)
qt_target_qml_sources(App QML_FILES
  views/account/AccountCard.qml
  views/account/AccountSubmitButton.qml
  views/account/AccountTextField.qml
  views/account/DedicatedLoginPage.qml
  views/account/ForgetPasswordPage.qml
  views/account/LoginForm.qml
  views/account/LoginFragment.qml
  views/account/RegisterFragment.qml
  views/account/UserInfoPage.qml
)
