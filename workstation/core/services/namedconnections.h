#pragma once

namespace workstation {

class DbConnection;
class DbQuery;

// The database connections the start-up opens: "winzelk" (main) and the telegram
// database, both configured from [COMMON] of "winzelk.ini".
class NamedConnections {
public:
    virtual ~NamedConnections() = default;
    virtual DbConnection& Main() = 0;
    virtual DbConnection& Tlg() = 0;
    // The payment-type dataset on the main connection, opened at start-up; the
    // payment windows position it on a pay code.
    virtual DbQuery& PaymentTypes() = 0;
};

} // namespace workstation
