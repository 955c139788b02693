// A route table resolved against its module root.
const QString moduleRoot = u"qrc:/Fixture/"_s;
const PageRoute card{u"card"_s, u"cards/Card.qml"_s};
const PageRoute main{u"main"_s, u"Main.qml"_s};
const PageRoute beside{u"beside"_s, u"Card.qml"_s}; // reported
// const PageRoute old{u"old"_s, u"Old.qml"_s};
