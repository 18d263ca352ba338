#pragma once

// Results a modally shown window ends with. Zero means "still open".
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
};
