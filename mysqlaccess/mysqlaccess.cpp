// The MySQL access layer shared by the administration program and its plug-ins.
