#include "local/sql_error.h"

SqlError::SqlError(int code, const QString &message)
    : m_code(code), m_message(message), m_what(("SqlError: " + message).toUtf8())
{
}
