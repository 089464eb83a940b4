<html>
<head>
<meta name="page" content="management">
</head>
<body class='management'>
<?cs def:up_down(id, field, current, label) ?><label for="<?cs var:id ?>"><?cs var:localize(label) ?></label>
<select id="<?cs var:id ?>" name="<?cs var:field ?>">
<option value="up"<?cs if:current == "up" ?> selected<?cs /if ?>><?cs var:localize("management.on") ?></option>
<option value="down"<?cs if:current != "up" ?> selected<?cs /if ?>><?cs var:localize("management.off") ?></option>
</select>
<?cs /def ?>
<h1><?cs var:localize("management.title") ?></h1>
<?cs if:remote_message && !KX.err ?><p class='message' role='status'><?cs var:html_escape(remote_message) ?></p><?cs /if ?>
<form class='managed-ap' method="post" action="webadmin">
<input type="hidden" name="action" value="managed_ap">
<input type="hidden" name="remote_status" value="1">
<fieldset><legend><?cs var:localize("management.managed") ?></legend>
<?cs call:up_down("managed-mode", "mode", device.managed_ap.mode, "management.mode") ?>
<?cs loop:i = #1, #4, #1 ?><label for="switch-address-<?cs var:i ?>"><?cs var:localize("management.switch:" + i) ?></label>
<input type="text" id="switch-address-<?cs var:i ?>" name="switch-address-<?cs var:i ?>" value="<?cs var:html_escape(device.managed_ap["switch_address_" + i]) ?>">
<?cs /loop ?></fieldset>
<button type="submit"><?cs var:localize("management.apply") ?></button>
</form>
<form class='supplicant' method="post" action="webadmin">
<input type="hidden" name="action" value="dot1x_supplicant">
<input type="hidden" name="remote_status" value="1">
<fieldset><legend><?cs var:localize("management.supplicant") ?></legend>
<?cs call:up_down("supplicant-status", "status", device.dot1x_supplicant.status, "management.status") ?>
<label for="supplicant-user"><?cs var:localize("management.user") ?></label>
<input type="text" id="supplicant-user" name="user" value="<?cs var:html_escape(device.dot1x_supplicant.user) ?>">
</fieldset>
<button type="submit"><?cs var:localize("management.apply") ?></button>
</form>
</body>
</html>
