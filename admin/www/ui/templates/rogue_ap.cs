<html>
<head>
<meta name="page" content="rogue_ap">
</head>
<body class='rogue-ap'>
<h1><?cs var:localize("tools.rogue_title") ?></h1>
<?cs if:grantedMacMsg ?><p class='message' role='status'><?cs var:html_escape(grantedMacMsg) ?></p><?cs /if ?>
<?cs if:device.known_ap_list.result ?><p class='transfer'><?cs var:localize("tools.last_transfer") ?>: <span id="transfer-result"><?cs var:html_escape(device.known_ap_list.result) ?></span></p><?cs /if ?>
<?cs if:subcount(device.known_ap_config_s) ?>
<form class='known' method="post" action="webadmin">
<input type="hidden" name="action" value="rogue_ap">
<table class='known-aps'>
<?cs each:ap = device.known_ap_config_s ?><tr><td class='mac'><?cs var:html_escape(ap.name) ?></td>
<td><button type="submit" class='remove' name="deletedMac" value="<?cs var:html_escape(ap.name) ?>"><?cs var:localize("tools.remove") ?></button></td></tr>
<?cs /each ?></table>
</form>
<?cs else ?><p class='none'><?cs var:localize("tools.rogue_none") ?></p><?cs /if ?>
<form class='add' method="post" action="webadmin">
<input type="hidden" name="action" value="rogue_ap">
<fieldset><legend><?cs var:localize("tools.rogue_add") ?></legend>
<label for="grantedMac"><?cs var:localize("tools.mac") ?></label>
<input type="text" id="grantedMac" name="grantedMac" maxlength="17">
</fieldset>
<button type="submit" id="add-known-ap"><?cs var:localize("tools.add") ?></button>
</form>
<form class='export' method="post" action="webadmin">
<input type="hidden" name="action" value="rogue_ap">
<button type="submit" id="apListExport" name="apListExport" value="export"><?cs var:localize("tools.export") ?></button>
</form>
<form class='import' method="post" action="webadmin" enctype="multipart/form-data">
<input type="hidden" name="action" value="rogue_ap">
<input type="hidden" name="apListImport" value="1">
<fieldset><legend><?cs var:localize("tools.import") ?></legend>
<label for="uploadfile"><?cs var:localize("tools.list_file") ?></label>
<input type="file" id="uploadfile" name="uploadfile">
<label class='check'><input type="radio" id="merge-replace" name="merge_rogue_ap_list" value="replace"> <?cs var:localize("tools.replace") ?></label>
<label class='check'><input type="radio" id="merge-add" name="merge_rogue_ap_list" value="merge" checked> <?cs var:localize("tools.merge") ?></label>
</fieldset>
<button type="submit" id="import"><?cs var:localize("tools.import_button") ?></button>
</form>
</body>
</html>
