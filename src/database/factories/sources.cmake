# The factory hook is declared here and set by the SQL layer.
