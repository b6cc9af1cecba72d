// Form descriptions are JSON documents built into the program as resources
// named after the form class. An object gives a component's name, class and
// properties; nested objects group sub-properties ("Font": {"Height": -11}
// sets Font.Height); "components" lists the owned components in the order in
// which they are created.
#include "components/ComponentClasses.h"
#include "components/Exception.h"
#include "components/Form.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void ApplyProperties(TComponent& component, TForm& root, const QJsonObject& properties, const std::string& prefix)
{
    for (auto property = properties.begin(); property != properties.end(); ++property) {
        const std::string name = prefix + property.key().toStdString();
        const QJsonValue value = property.value();
        if (value.isObject()) {
            ApplyProperties(component, root, value.toObject(), name + ".");
            continue;
        }
        try {
            component.SetProperty(name, PropertyValue { value, root });
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& e) {
            throw EReadError("Error reading " + component.Name() + "." + name + ": " + e.Message());
        }
    }
}

QJsonObject LoadDescription(const std::string& className)
{
    QFile resource(QStringLiteral(":/forms/%1.json").arg(QString::fromStdString(className)));
    if (!resource.open(QIODevice::ReadOnly))
        throw EResNotFound("Resource " + className + " not found");
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(resource.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw EReadError("Error reading " + className + ": " + error.errorString().toStdString());
    return document.object();
}

}

void ReadForm(TForm& form, const std::string& className)
{
    const QJsonObject description = LoadDescription(className);
    form.SetName(description.value(u"object").toString().toStdString());
    ApplyProperties(form, form, description.value(u"properties").toObject(), "");

    const ComponentRegistry& classes = ComponentClasses();
    for (const QJsonValue entry : description.value(u"components").toArray()) {
        const QJsonObject object = entry.toObject();
        const std::string componentClass = object.value(u"class").toString().toStdString();
        const auto create = classes.Find(componentClass);
        if (!create)
            throw EReadError("Class " + componentClass + " not found");
        TComponent& component = create(form);
        component.SetName(object.value(u"object").toString().toStdString());
        form.BindField(component.Name(), component);
        ApplyProperties(component, form, object.value(u"properties").toObject(), "");
    }

    for (std::size_t i = 0; i < form.ComponentCount(); ++i)
        form.Component(i).Loaded();
    form.Loaded();
}
