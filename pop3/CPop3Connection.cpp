// CPop3Connection: implementation to come.
#include "CPop3Connection.h"
