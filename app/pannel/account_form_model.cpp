/*
 * Keeps the room a form card may use and works out the card's width at each read, so one signal
 * serves both properties.
 */
#include "account_form_model.h"

#include "pannel/account_forms.h"

namespace pannel {

AccountFormModel::AccountFormModel(QObject *parent) : QObject(parent) { }

AccountFormModel::~AccountFormModel()
{
    _seams.page.end();
}

void AccountFormModel::setAvailableWidth(double value)
{
    if (assignIfChanged(_availableWidth, value)) {
        Q_EMIT widthChanged();
    }
}

double AccountFormModel::cardWidth() const
{
    return accountCardWidth(_availableWidth);
}

} // namespace pannel
