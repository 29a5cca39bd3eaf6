#pragma once

#include <QFile>
#include <QProcessEnvironment>

#include <string>
#include <vector>

// `env` as a SpawnedProcess takes it: NAME=value each, in bytes.
inline std::vector<std::string> environmentOf(const QProcessEnvironment& env)
{
    std::vector<std::string> variables;
    for (const QString& variable : env.toStringList())
        variables.push_back(QFile::encodeName(variable).toStdString());
    return variables;
}
